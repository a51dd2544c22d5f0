* Constants for build_check.asm, read through INCLUDE.
STACK_TOP EQU $2000
SCREEN    EQU $0000
PATTERN   EQU $55
