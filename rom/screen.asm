* The 40 x 25 text screen: characters of the ROM's font drawn into the
* pixel plane with their colour byte in the colour plane, the cursor, the
* scroll, and number printing. A text cell is 8 bytes 40 apart in each plane.
* Between calls the pixel plane is the one selected at $0000-$1FFF.

* X = the screen address of the cursor's cell. Keeps A and B.
cursor_address
                PSHS D
                LDB cursor_row
                ASLB
                LDX #row_offsets
                LDX B,X
                LDB cursor_column
                ABX
                PULS D,PC

* Draws character A ($20-$7E) into the cell at X in text_colour.
draw_glyph
                PSHS D,U
                SUBA #$20
                LDB #8
                MUL
                ADDD #font
                TFR D,U
                LDA #PORT_A_COLOURS
                STA PORT_A
                LDA text_colour
                STA ,X
                STA 40,X
                STA 80,X
                STA 120,X
                STA 160,X
                STA 200,X
                STA 240,X
                STA 280,X
                LDA #PORT_A_PIXELS
                STA PORT_A
                LDD ,U
                STA ,X
                STB 40,X
                LDD 2,U
                STA 80,X
                STB 120,X
                LDD 4,U
                STA 160,X
                STB 200,X
                LDD 6,U
                STA 240,X
                STB 280,X
                PULS D,U,PC

* Prints character A at the cursor and moves it on: CH_NEWLINE starts a new
* line; other codes below $20 and above $7E print nothing. Keeps all registers.
put_char
                PSHS D,X
                CMPA #CH_NEWLINE
                BEQ .newline
                CMPA #$20
                BLO .done
                CMPA #$7F
                BHS .done
                BSR cursor_address
                BSR draw_glyph
                INC cursor_column
                LDA cursor_column
                CMPA #SCREEN_COLUMNS
                BLO .done
.newline        BSR new_line
.done           PULS D,X,PC

* Moves the cursor to the start of the next line, scrolling at the bottom.
new_line
                PSHS A
                CLR cursor_column
                INC cursor_row
                LDA cursor_row
                CMPA #SCREEN_ROWS
                BLO .done
                DEC cursor_row
                BSR scroll_up
.done           PULS A,PC

* Starts a new line unless the cursor is at the start of one.
fresh_line
                TST cursor_column
                BNE new_line
                RTS

print_space
                PSHS A
                LDA #' '
                BSR put_char
                PULS A,PC

* Moves the cursor one place back and blanks that place.
back_space
                PSHS A
                TST cursor_column
                BEQ .done
                DEC cursor_column
                LDA #' '
                BSR put_char
                DEC cursor_column
.done           PULS A,PC

* Moves text rows 1-24 up by one and blanks row 24, in both planes: some
* 15,000 instructions, two frames.
scroll_up
                PSHS D,X,Y,U
                LDA #PORT_A_COLOURS
                STA PORT_A
                BSR scroll_plane
                LDX #SCREEN_BYTES-ROW_BYTES
                LDU #SCREEN_BYTES
                LDA text_colour
                BSR fill_video
                LDA #PORT_A_PIXELS
                STA PORT_A
                BSR scroll_plane
                LDX #SCREEN_BYTES-ROW_BYTES
                LDU #SCREEN_BYTES
                CLRA
                BSR fill_video
                PULS D,X,Y,U,PC

* Copies $0140-$1F3F of the selected plane to $0000-$1DFF, upwards, four
* bytes a load and two stores.
scroll_plane
                LDU #ROW_BYTES
                LDY #0
.copy           PULU D,X
                STD ,Y
                STX 2,Y
                PULU D,X
                STD 4,Y
                STX 6,Y
                PULU D,X
                STD 8,Y
                STX 10,Y
                PULU D,X
                STD 12,Y
                STX 14,Y
                LEAY 16,Y
                CMPY #SCREEN_BYTES-ROW_BYTES
                BLO .copy
                RTS

* Fills X up to (not including) U of the selected plane with A, from the top
* down, 16 bytes a round: the length must be a multiple of 16. Changes D, Y, U.
fill_video
                PSHS X
                TFR A,B
                TFR D,Y
.fill           PSHU D,Y
                PSHU D,Y
                PSHU D,Y
                PSHU D,Y
                CMPU ,S
                BHI .fill
                PULS X,PC

* Blanks both planes in text_colour and puts the cursor at the top left.
clear_screen
                PSHS D,X,Y,U
                LDA #PORT_A_COLOURS
                STA PORT_A
                LDX #0
                LDU #SCREEN_BYTES
                LDA text_colour
                BSR fill_video
                LDA #PORT_A_PIXELS
                STA PORT_A
                LDX #0
                LDU #SCREEN_BYTES
                CLRA
                BSR fill_video
                CLR cursor_column
                CLR cursor_row
                PULS D,X,Y,U,PC

* ---------------------------------------------------------------- cursor
* The frame interrupt blinks the cursor while cursor_enabled is set, and
* only then; the main program clears cursor_enabled before it draws, so the
* two never touch the cursor cell at the same time.

* Inverts the cursor cell's pixels; keeps the selected plane. Called by the
* frame interrupt too.
toggle_cursor
                PSHS D,X
                LDA PORT_A
                PSHS A
                ORA #1              ; the pixel plane, same border
                STA PORT_A
                JSR cursor_address
                COM ,X
                COM 40,X
                COM 80,X
                COM 120,X
                COM 160,X
                COM 200,X
                COM 240,X
                COM 280,X
                PULS A
                STA PORT_A
                COM cursor_visible
                PULS D,X,PC

* Shows the cursor at once and lets the frame interrupt blink it.
cursor_on
                PSHS A
                TST cursor_visible
                BNE .shown
                BSR toggle_cursor
.shown          LDA #BLINK_FRAMES
                STA blink_timer
                STA cursor_enabled
                PULS A,PC

* Stops the blinking and removes the cursor from the screen.
cursor_off
                CLR cursor_enabled
                TST cursor_visible
                BEQ .hidden
                BSR toggle_cursor
.hidden         RTS

* ---------------------------------------------------------------- text
* Prints the string at X up to its 0 byte; X ends past it. CH_NEWLINE starts
* a line, CH_COLOUR c prints what follows in colour c, CH_PLAIN goes back to
* text_colour, which the string leaves as it found it. Keeps A and B.
print_string
                PSHS A
                LDA text_colour
                STA saved_colour
.next           LDA ,X+
                BEQ .end
                CMPA #CH_COLOUR
                BNE .not_colour
                LDA ,X+
                STA text_colour
                BRA .next
.not_colour     CMPA #CH_PLAIN
                BNE .character
                LDA saved_colour
                STA text_colour
                BRA .next
.character      JSR put_char
                BRA .next
.end            LDA saved_colour
                STA text_colour
                PULS A,PC

* Prints A, or D, as hex digits. Keep A and B.
print_hex_word
                BSR print_hex_byte
                EXG A,B
                BSR print_hex_byte
                EXG A,B
                RTS

print_hex_byte
                PSHS A
                LSRA
                LSRA
                LSRA
                LSRA
                BSR print_hex_digit
                LDA ,S
                ANDA #$0F
                BSR print_hex_digit
                PULS A,PC

print_hex_digit
                CMPA #10
                BLO .decimal
                ADDA #'A'-'0'-10
.decimal        ADDA #'0'
                JMP put_char

* Offsets of the 25 text rows in either plane.
row_offsets
                FDB 0*ROW_BYTES,1*ROW_BYTES,2*ROW_BYTES,3*ROW_BYTES,4*ROW_BYTES
                FDB 5*ROW_BYTES,6*ROW_BYTES,7*ROW_BYTES,8*ROW_BYTES,9*ROW_BYTES
                FDB 10*ROW_BYTES,11*ROW_BYTES,12*ROW_BYTES,13*ROW_BYTES,14*ROW_BYTES
                FDB 15*ROW_BYTES,16*ROW_BYTES,17*ROW_BYTES,18*ROW_BYTES,19*ROW_BYTES
                FDB 20*ROW_BYTES,21*ROW_BYTES,22*ROW_BYTES,23*ROW_BYTES,24*ROW_BYTES
