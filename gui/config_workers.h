#pragma once
// The get and set workers: one page data set (PageKind) turned into the library calls that
// fill or store its records, their results chained into one.
#include <functional>

using ConfigWorker = std::function<int()>;

// Result (PageResult) of loading or storing the data set of KIND. A kind without a worker fails
// (PR_FAILED), so a data set that cannot be reached never reads as loaded or stored.
int GetConfigFunc(int kind);
int SetConfigFunc(int kind);

// Puts a worker in place of the table's for KIND (an empty one restores the table's).
void ReplaceGetWorker(int kind, ConfigWorker worker);
void ReplaceSetWorker(int kind, ConfigWorker worker);
