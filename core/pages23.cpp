// Entries of their own for opcode pages 2 and 3 (pages23.h), on cpu.PC.
#include "cpu.h"
#include "pages23.h"

namespace veska {

ExecStatus execute_page2() {
    PrefixedStep step{};
    step.pc = cpu.PC;
    step.cc = cpu.CC;
    step.d = cpu.D;
    const ExecStatus status = step.page2();
    cpu.PC = step.pc;
    cpu.CC = step.cc;
    cpu.D = step.d;
    return status;
}

ExecStatus execute_page3() {
    PrefixedStep step{};
    step.pc = cpu.PC;
    step.cc = cpu.CC;
    step.d = cpu.D;
    const ExecStatus status = step.page3();
    cpu.PC = step.pc;
    cpu.CC = step.cc;
    cpu.D = step.d;
    return status;
}

}  // namespace veska
