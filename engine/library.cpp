// libOrrin.so holds no code of its own: its exports come from the static libraries it links
// whole (engine, settings, common).
