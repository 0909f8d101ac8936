/*
 * Builds the editor's help page as one fixed HTML string and writes it to a help.html that sits
 * beside the given output folder, not inside it. GenerateHelpPage takes the text from HelpPageHtml
 * and writes it through WriteFileAtomic.
 */
#include "resources/HelpPage.h"

#include <filesystem>

#include "platform/SysUtils.h"

std::string HelpPageHtml() {
  // The raw literal ends at the first close parenthesis followed by a double quote, so the page
  // text must never contain that pair; if it is needed, the literal needs a custom delimiter such
  // as R"x( ... )x".
  return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Vemla Photo Editor Help</title>
<style>
body { font-family: Arial, sans-serif; font-size: 14px; margin: 2em; max-width: 50em; }
h1 { font-size: 22px; } h2 { font-size: 17px; margin-top: 1.5em; }
dt { font-weight: bold; margin-top: .5em; }
</style>
</head>
<body>
<h1>Vemla Photo Editor</h1>
<p>Vemla edits one picture at a time. Open a BMP, JPEG, PNG or GIF file, change it, and save it
in any of these formats. Double-click the grey picture area to open a file.</p>

<h2>File</h2>
<dl>
<dt>Open (Ctrl+O), Recent files</dt><dd>Open a picture; the last ten are listed.</dd>
<dt>Save (Ctrl+S), Save as</dt><dd>Write the picture back, or under another name and format.</dd>
<dt>Print (Ctrl+P)</dt><dd>Print the picture fitted to the page.</dd>
<dt>Restore (Ctrl+R)</dt><dd>Drop every change and show the file as it is on disk.</dd>
<dt>Close (Ctrl+W), Exit (Ctrl+Q)</dt><dd>Close the picture, or the program.</dd>
</dl>

<h2>Edit</h2>
<dl>
<dt>Undo (Ctrl+Z), Redo (Ctrl+Y)</dt><dd>Step through the last nine states of the picture.</dd>
<dt>Copy to, Move to</dt><dd>Copy or move the picture's file into another folder.</dd>
<dt>Delete</dt><dd>Delete the picture's file after asking, and close it.</dd>
</dl>

<h2>Image</h2>
<dl>
<dt>Rotate 90 CW, Rotate 90 CCW, Rotate 180, Flip horizontal, Flip vertical</dt>
<dd>Turn or flip the picture.</dd>
<dt>Auto crop, Auto extend sides</dt>
<dd>Cut the picture to a ratio (4:3, 3:2, 16:9 or a photo print size 1R to 8R), or add white
bands around it to reach that ratio. The ratio follows the picture's own orientation.</dd>
<dt>Size, Crop, Rotate free</dt><dd>Resize, crop by hand, or turn by any angle.</dd>
</dl>

<h2>Adjust</h2>
<p>Auto adjust, lightness and darkness, brightness and contrast, hue and saturation, and colour
balance. The toolbar's Lightness, Darkness, Contrast and Saturation buttons change the picture by
one step per click.</p>

<h2>Effects</h2>
<p>Colour, art and deform effects. Effects with a strength open a small window: move the slider
to see the effect on the picture, press OK to apply it, or Cancel to leave the picture as it was.
The panel on the right shows every effect of a family on a small copy of your picture; click one
to use it.</p>

<h2>Batch</h2>
<p>Resize, rotate, convert or rename many files at once: select them together in the dialog.</p>
</body>
</html>
)";
}

void GenerateHelpPage(const std::string& outFolder) {
  std::filesystem::path folder(outFolder);
  // A trailing separator leaves an empty filename, so without this step parent_path below would
  // return the folder itself and the page would land inside it instead of beside it.
  if (!folder.has_filename()) folder = folder.parent_path();  // "…/source/" -> "…/source"
  // Picks the sibling of the folder: "a/source" gives "a/help.html", while a bare "source" has an
  // empty parent and gives "help.html" in the current directory.
  const std::string target = (folder.parent_path() / "help.html").string();
  const std::string html = HelpPageHtml();
  // The byte count comes from the string, so no terminating null is written.
  WriteFileAtomic(target, html.data(), html.size());
}
