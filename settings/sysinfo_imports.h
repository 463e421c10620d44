#pragma once
// What the report reads from the system-information library (libQuillon).

extern "C" {
// 0, or -1 when the name could not be read.
int getProductName(char* buffer, int length);
int getSerialNumber(char* buffer, int length);
}
