#pragma once
// Dialog templates of the program's own resources, in the interface language.
#include "platform/resource_types.h"

// The template of ID; a program built without it cannot run, so a missing one aborts.
const platform::resources::DialogTemplate& ProgramTemplate(int id);
