/*
 * Holds the fixed facts of each device model and looks them up by number, with a row of no device
 * for numbers out of range.
 */
#include "core/Models.h"

namespace {

constexpr ModelFacts kNone{0, "", Family::None, 1, 0x11, false, false, false, 0, -1, false, 4, false, "kase", 0};

// Rows must stay in index order, as Model reads row modelIndex - 1: model 4 is kModels[3].
constexpr ModelFacts kModels[] = {
    {1, "Tessaro", Family::Tessaro, 1, 0x11, true, false, true, 4000, 3990, true, 4, false, "kase", 0},
    {2, "Quadrel", Family::Quadrel, 2, 0x11, true, false, false, 3000, 2990, false, 4, false, "kase", 1},
    {3, "Quadrel(Novi)", Family::Novi, 2, 0x11, true, false, false, 3000, 2990, false, 4, false, "kase", 1},
    {4, "Lumora", Family::Printer, 4, 0x01, false, true, false, 60000, 59990, false, 5, false, "stampaca", 1},
    {5, "Miravel", Family::Tessaro, 1, 0x11, true, false, false, 12000, 11990, false, 5, true, "kase", 0},
};

}  // namespace

const ModelFacts& Model(int modelIndex) {
  if (modelIndex < 1 || modelIndex > 5) return kNone;
  return kModels[modelIndex - 1];
}
