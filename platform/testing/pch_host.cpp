// Compiles the precompiled headers that every test binary reuses (cmake/halwick.cmake).
