// 6809 interrupt entries: SWI, SWI2, SWI3 and the IRQ. The stack transfers
// themselves are inline in stack.h.
#include "cpu.h"

namespace veska {

namespace {

// Stacks the entire state with E set, then masks IRQ. F is left as it was
// (a real 6809's SWI and IRQ also set F; its SWI2 and SWI3 set neither).
void enter_interrupt(uint16_t vector) {
    cpu.CC |= CC_E;
    push_s(0xFF);
    cpu.CC |= CC_I;
    cpu.PC = bus_read16(vector);
}

}  // namespace

void do_swi() { enter_interrupt(VECTOR_SWI); }
void do_swi2() { enter_interrupt(VECTOR_SWI2); }
void do_swi3() { enter_interrupt(VECTOR_SWI3); }

// Ignored while I is set, and not remembered: there is no pending state.
void raise_irq() {
    if (cpu.CC & CC_I) {
        return;
    }
    enter_interrupt(VECTOR_IRQ);
}

}  // namespace veska
