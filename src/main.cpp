// brelint: the bridge between the point-of-sale application and the fiscal
// device. Windows when a display is present; --headless without them.
#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
