// The help page "help.html" of the program folder: a short guide to the editor's commands, made
// here from code.
#pragma once

#include <string>

// The page's text (UTF-8 HTML).
std::string HelpPageHtml();
// Writes "help.html" into the folder above outFolder (the program folder when outFolder is its
// "source/"); throws Exception when it can't.
void GenerateHelpPage(const std::string& outFolder);
