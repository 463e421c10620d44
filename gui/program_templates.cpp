/*
 * Looks up a dialog template in the program module; the null check is what allows returning a
 * reference.
 */
#include "gui/program_templates.h"

#include <cstdio>
#include <cstdlib>

#include "platform/module.h"

const platform::resources::DialogTemplate& ProgramTemplate(int id) {
  const auto* tmpl = platform::find_dialog(platform::program_module(), id);
  if (tmpl == nullptr) {
    std::fprintf(stderr, "Orrin: dialog template %d is missing from the program\n", id);
    std::abort();
  }
  return *tmpl;
}
