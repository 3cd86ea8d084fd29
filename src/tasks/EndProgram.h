#pragma once

#include "frame/ScreenFlow.h"

namespace piptub {

// The closing screen, then the end of the program. Writes nothing.
Next endProgram(Program& program);

// "Do you wish to re-run program? " below the written or copied notice: Y or
// y asks for another work file on the same screen, any other key ends.
Next askRerun(Program& program);

// "** F I L E S   C O P I E D **" after Delete task has written the entries
// it kept, then the re-run question.
Next filesCopiedNotice(Program& program);

}  // namespace piptub
