/*
 * Defines the single zero-initialised image that config_image() hands out by reference.
 */
#include "settings/config_image.h"

namespace settings {
namespace {
BmcConfigImage image;
}

BmcConfigImage& config_image() { return image; }

}  // namespace settings
