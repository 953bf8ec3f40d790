// Copyright 2026 The Tarnwell Kiosk Authors.

#include "src/shared/main.h"

int main(int argc, char* argv[]) {
  return shared::main(argc, argv);
}
