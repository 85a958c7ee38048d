#pragma once
// What an apply would change and keep, in the words of the windows: the fields under the
// captions the main window and the axis dialog give them, in their order, values with their
// units, and what the apply keeps with the reason.
#include <string>
#include <vector>

#include "config/ApplyPlan.h"

namespace qzr {

struct TChangeRow {
    std::string group;     // the axis dialog's group ("Управление мертвыми зонами"), or empty
    std::string caption;   // as the window names the field, or the field's own name
    std::string oldText;
    std::string newText;
};

struct TKeptRow {
    std::string caption;
    std::string pedalsText;
    std::string fileText;
    std::string reason;
};

// The changes of one structure; byte and code fields only when nothing named tells the change.
std::vector<TChangeRow> ChangeRows(size_t index, const std::vector<TFieldChange>& changes);
// What the apply keeps of one structure: its members, or the whole of one the file lacks.
std::vector<TKeptRow> KeptRows(const TStructurePlan& structure);

// A field's value as the windows show it, with its unit: "2,5 %", "51 ед.", "да".
std::string ShownValue(const std::string& field, const std::string& text);

} // namespace qzr
