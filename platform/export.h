#pragma once
// Everything is hidden by default (-fvisibility=hidden); this marks what a library exports.
#define HALWICK_EXPORT __attribute__((visibility("default")))
