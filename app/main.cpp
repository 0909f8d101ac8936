#include <QApplication>

#include "platform/Random.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  System::Randomize();
  return 0;
}
