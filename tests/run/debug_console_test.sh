#!/bin/sh
# veska-run --debug driven from a here-document, as a script drives it: a
# program assembled with veska-asm and its symbols, breakpoints by name and
# with a condition, step, next, finish, a watchpoint, memory and registers
# read and written, and quit; Ctrl+C while running and at the prompt, and
# SIGTERM at the prompt.
#   debug_console_test.sh VESKA_RUN VESKA_ASM PROGRAM.asm
set -eu
run=$1
asm=$2
source=$3
work=$(mktemp -d /tmp/veska-debug-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$asm" --base 0xC000 --size 16384 "$source" -o "$work/prog.rom" --symbols "$work/prog.sym"

status=0
"$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --frames 5 --debug >"$work/out" 2>"$work/err" <<'COMMANDS' || status=$?
break bump
continue
regs
next
step
step
finish
stack
watch counter
delete 1
c
mem counter 2
b loop,A==$20
break
d 1
d w1
c
regs A=$3F X=$1234
write ticks $AA $BB
mem ticks 2
dis loop 2
frobnicate
quit
COMMANDS

fail() {
    echo "debug_console_test: $1" >&2
    cat "$work/out" >&2
    cat "$work/err" >&2
    exit 1
}
expect() {
    grep -qxF -- "$1" "$work/out" || fail "no line '$1'"
}
[ "$status" -eq 0 ] || fail "exit status $status"
expect "paused at \$F000 start"
expect "breakpoint 1 at \$F014 bump"
expect "A=00 B=00 X=0000 Y=0000 U=0000 S=8FFE DP=00 CC=04 (-----Z--) PC=F014"
# next over the STA, step over the RTS and the INCA.
expect "stopped at \$F017 bump+3"
expect "stopped at \$F00C loop+2"
expect "stopped at \$F00D loop+3"
expect "#0 \$F00C loop+2"
expect "watchpoint: write of \$01 at \$2010 counter by the instruction at \$F014 bump"
expect "2010  01 00                                            .."
# Numbers stay with their breakpoints: the next one is 2, 1 is gone for good;
# the list shows conditions and hits.
expect "breakpoint 2 at \$F00A loop"
expect "2  \$F00A loop  if A==\$20  hits=0"
expect "w1  \$2010 counter:w  hits=1"
expect "error: no such breakpoint"
expect "A=20 B=00 X=0000 Y=0000 U=0000 S=9000 DP=00 CC=09 (----N--C) PC=F00A"
expect "A=3F B=00 X=1234 Y=0000 U=0000 S=9000 DP=00 CC=09 (----N--C) PC=F00A"
expect "2011  AA BB                                            .."
expect "> F00A  loop:        8D 08          BSR   bump"
expect "  F00C               4C             INCA"
expect "error: unknown command 'frobnicate' (help lists them)"
# Set, hit by continue, and hit again by finish from the top level.
[ "$(grep -c '^breakpoint 1 at \$F014 bump$' "$work/out")" -eq 3 ] || fail "finish did not stop at bump again"

# Without --debug every hit is printed and the run goes on; the state at the
# end is the state of a run without breakpoints, in either timing.
for timing in instructions cycles; do
    "$run" --rom "$work/prog.rom" --frames 20 --timing $timing --save-state "$work/plain.state" >/dev/null
    "$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --frames 20 --timing $timing \
        --break 'bump,A==$3F' --break irq --watch 'ticks:rw' --save-state "$work/stopped.state" >"$work/hits"
    hits=$(grep -c '^breakpoint ' "$work/hits" || true)
    watches=$(grep -c '^watchpoint: ' "$work/hits" || true)
    [ "$hits" -ge 20 ] && [ "$watches" -ge 20 ] || fail "$timing: $hits breakpoint and $watches watchpoint hits"
    cmp -s "$work/plain.state" "$work/stopped.state" || fail "$timing: the state differs after the stops"
done

# --break-stop ends the run at the first hit.
"$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --frames 20 --break irq --break-stop >"$work/out"
[ "$(grep -c '^breakpoint ' "$work/out")" -eq 1 ] || fail "--break-stop went on"
expect "breakpoint 1 at \$F018 irq"

# Ctrl+C (SIGINT) stops a running machine and the console takes commands again.
mkfifo "$work/commands"
"$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --debug <"$work/commands" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/commands"
echo continue >&3
sleep 0.5
kill -INT "$pid"
sleep 0.3
echo regs >&3
echo quit >&3
exec 3>&-
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "after Ctrl+C and quit: exit status $status"
[ "$(grep -c '^paused at ' "$work/out")" -eq 2 ] || fail "Ctrl+C did not stop the machine"
grep -qx '(veska) regs' "$work/out" || fail "no command taken after Ctrl+C"

# Waits (10 s at most) for a line in the output.
wait_for_line() {
    tries=0
    until grep -qxF -- "$1" "$work/out"; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || fail "no line '$1' in 10 s"
        sleep 0.1
    done
}
# Waits (10 s at most) for the run to end, and gives its status.
wait_for_end() {
    tries=0
    while kill -0 "$pid" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            kill -KILL "$pid"
            fail "$1: the run did not end"
        fi
        sleep 0.1
    done
    status=0
    wait "$pid" || status=$?
}

# Ctrl+C at the prompt gives a new prompt and is not kept: the next
# continue runs the machine, which a second Ctrl+C stops.
rm -f "$work/commands"
mkfifo "$work/commands"
"$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --debug <"$work/commands" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/commands"
wait_for_line "paused at \$F000 start"
kill -INT "$pid"
wait_for_line "(veska) ^C"
echo continue >&3
sleep 0.5
kill -INT "$pid"
sleep 0.3
echo quit >&3
exec 3>&-
wait_for_end "Ctrl+C, continue, Ctrl+C"
[ "$status" -eq 0 ] || fail "Ctrl+C at the prompt, continue: exit status $status"
[ "$(grep -c '^paused at ' "$work/out")" -eq 2 ] || fail "Ctrl+C at the prompt: not two pauses"
[ "$(grep -c '^paused at \$F000 start$' "$work/out")" -eq 1 ] || fail "Ctrl+C at the prompt stopped the next continue"

# SIGTERM at the prompt ends the run at once, its outputs written (status 143).
"$run" --rom "$work/prog.rom" --debug --save-state "$work/end.state" <"$work/commands" >"$work/out" 2>&1 &
pid=$!
exec 3>"$work/commands"
wait_for_line "paused at \$F000"
kill -TERM "$pid"
wait_for_end "SIGTERM at the prompt"
exec 3>&-
[ "$status" -eq 143 ] || fail "SIGTERM at the prompt: exit status $status"
[ -s "$work/end.state" ] || fail "SIGTERM at the prompt: no state written"

# The console's offsets are addresses as plain numbers are.
"$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --frames 1 --debug >"$work/out" 2>&1 <<'COMMANDS'
b 1-9223372036854775808
b $FFFF+1
b bump+3
quit
COMMANDS
expect "error: '1-9223372036854775808' is below \$0000"
expect "error: '\$FFFF+1' is beyond \$FFFF"
expect "breakpoint 1 at \$F017 bump+3"

# A name the symbols do not hold is a bad argument.
status=0
"$run" --rom "$work/prog.rom" --symbols "$work/prog.sym" --frames 1 --break nowhere 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "--break nowhere: exit status $status"
grep -qF "veska-run: --break nowhere: unknown name 'nowhere'" "$work/err" || fail "no message for --break nowhere"
echo "debug_console_test: ok"
