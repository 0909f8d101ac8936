// A resource loader for the recipe tests: serves the given pictures by name and records every
// name asked for; installed for the object's lifetime.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "imaging/UnitSpecialEffect.h"

class FakeLoader {
 public:
  FakeLoader() {
    UnitSpecialEffect::SetResourceLoader([this](const std::string& name, TBitmap& bmp) {
      asked.push_back(name);
      for (const auto& [n, pic] : pictures)
        if (n == name) {
          bmp.Assign(pic);
          return true;
        }
      return false;
    });
  }
  ~FakeLoader() { UnitSpecialEffect::SetResourceLoader(nullptr); }
  FakeLoader(const FakeLoader&) = delete;
  FakeLoader& operator=(const FakeLoader&) = delete;

  std::vector<std::pair<std::string, TBitmap>> pictures;
  std::vector<std::string> asked;
};
