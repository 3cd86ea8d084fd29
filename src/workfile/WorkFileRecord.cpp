/*
 * Converts between a task entry and the flat list of ten strings that make up its record, with
 * both directions keeping the same field order.
 */
#include "workfile/WorkFileRecord.h"

namespace piptub {

// Moves the strings out, so `fields` needs at least ten elements and holds unspecified text
// afterwards.
TaskEntry entryFromFields(std::vector<std::string>& fields) {
  TaskEntry entry;
  entry.job = std::move(fields[0]);
  entry.dated = std::move(fields[1]);
  entry.due = std::move(fields[2]);
  entry.reference = std::move(fields[3]);
  entry.spare = std::move(fields[4]);
  for (std::size_t line = 0; line < entry.comments.size(); ++line) entry.comments[line] = std::move(fields[5 + line]);
  return entry;
}

std::vector<std::string> fieldsOf(const TaskEntry& entry) {
  std::vector<std::string> fields{entry.job, entry.dated, entry.due, entry.reference, entry.spare};
  fields.insert(fields.end(), entry.comments.begin(), entry.comments.end());
  return fields;
}

}  // namespace piptub
