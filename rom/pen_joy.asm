* PEN and JOY: drawing with the light pen, moving a block with the joysticks.
* Both run frame by frame until Stop, then clear the screen.

* ---------------------------------------------------------------- PEN
* While the pen is pressed on the screen, each frame draws a line from the
* point of the frame before (or a dot, the first time).
do_pen
                JSR expect_end
                JSR clear_screen
                LDX #pen_title
                JSR print_string
                JSR flush_keys
                CLR pen_was_down
.frame          JSR wait_frame
                TST stop_flag
                BNE .stop
                JSR PEN_BUTTON
                BCC .lifted
                LEAS -8,S           ; room for the two words it stores
                JSR PEN_POSITION
                LDD 4,S
                STD pen_x
                LDD 6,S
                STD pen_y
                LEAS 8,S
                LDD pen_x           ; $FFFF and 320, 200 are off the screen
                CMPD #320
                BHS .lifted
                LDD pen_y
                CMPD #200
                BHS .lifted
                TST pen_was_down
                BEQ .dot
                LDD #plot_last
                STD line_plot
                BSR draw_line
                BRA .drawn
.dot            LDD pen_x
                STD last_x
                LDD pen_y
                STD last_y
                BSR plot_last
.drawn          LDA #1
                STA pen_was_down
                BRA .frame
.lifted         CLR pen_was_down
                BRA .frame
.stop           JSR flush_keys
                JMP clear_screen

* Sets the pixel (last_x, last_y) to the foreground colour of its cell
* (nothing off the screen).
plot_last
                LBSR pixel_address
                BCS .off
                ORA ,X
                STA ,X
.off            RTS

pixel_bits      FCB $80,$40,$20,$10,$08,$04,$02,$01

* Draws the line from (last_x, last_y) to (pen_x, pen_y), both ends
* included, with Bresenham's steps, calling line_plot for each point
* (last_x, last_y); last_x, last_y end at pen_x, pen_y.
draw_line
                LDD pen_x
                SUBD last_x
                BGE .right
                COMA                ; D = -D
                COMB
                ADDD #1
                LDX #-1
                BRA .dx
.right          LDX #1
.dx             STX line_sx
                STD line_dx         ; |x1 - x0|
                LDD pen_y
                SUBD last_y
                BLT .up
                COMA
                COMB
                ADDD #1
                LDX #1
                BRA .dy
.up             LDX #-1
.dy             STX line_sy
                STD line_dy         ; -|y1 - y0|
                ADDD line_dx
                STD line_error
.step           JSR [line_plot]
                LDD last_x
                CMPD pen_x
                BNE .more
                LDD last_y
                CMPD pen_y
                BEQ .done
.more           LDD line_error
                ASLB
                ROLA
                STD line_e2
                CMPD line_dy
                BLT .no_x           ; step x when 2 err >= dy
                LDD line_error
                ADDD line_dy
                STD line_error
                LDD last_x
                ADDD line_sx
                STD last_x
.no_x           LDD line_e2
                CMPD line_dx
                BGT .step           ; step y when 2 err <= dx
                LDD line_error
                ADDD line_dx
                STD line_error
                LDD last_y
                ADDD line_sy
                STD last_y
                BRA .step
.done           RTS

* ---------------------------------------------------------------- JOY
* Either joystick moves the block one cell at once, then one cell every
* JOY_STEP frames while held; a fire button changes its colour.
JOY_STEP        EQU 4

do_joy
                JSR expect_end
                JSR clear_screen
                LDX #joy_title
                JSR print_string
                JSR flush_keys
                LDA #SCREEN_COLUMNS/2
                STA block_column
                LDA #SCREEN_ROWS/2
                STA block_row
                LDA #3              ; yellow
                STA block_colour
                CLR joy_timer
                CLR fire_was_down
                JSR draw_block
.frame          JSR wait_frame
                TST stop_flag
                BNE .stop
                LDA JOYSTICK_FIRE
                COMA
                ANDA #$C0           ; either fire button
                BEQ .fire_up
                TST fire_was_down
                BNE .directions
                STA fire_was_down
                BSR next_colour
                BSR draw_block
                BRA .directions
.fire_up        CLR fire_was_down
.directions     LDA JOYSTICK_DIRS
                COMA                ; held directions as 1s
                TFR A,B
                LSRB
                LSRB
                LSRB
                LSRB
                PSHS B
                ORA ,S+             ; joystick 1 or 2
                ANDA #$0F
                BEQ .idle
                TST joy_timer
                BEQ .move
                DEC joy_timer
                BRA .frame
.idle           CLR joy_timer
                BRA .frame
.move           LDB #JOY_STEP-1
                STB joy_timer
                BSR erase_block
                LDB block_row
                BITA #1
                BEQ .not_up
                CMPB #1             ; row 0 holds the title
                BLS .not_up
                DECB
.not_up         BITA #2
                BEQ .not_down
                CMPB #SCREEN_ROWS-1
                BHS .not_down
                INCB
.not_down       STB block_row
                LDB block_column
                BITA #4
                BEQ .not_left
                TSTB
                BEQ .not_left
                DECB
.not_left       BITA #8
                BEQ .not_right
                CMPB #SCREEN_COLUMNS-1
                BHS .not_right
                INCB
.not_right      STB block_column
                BSR draw_block
                BRA .frame
.stop           JSR flush_keys
                JMP clear_screen

* The block's next colour, 1 to 15 round, never the background's.
next_colour
                LDA block_colour
.next           CMPA #15
                BLO .up
                CLRA
.up             INCA
                PSHS A
                LDA text_colour
                ANDA #$0F
                CMPA ,S
                PULS A
                BEQ .next
                STA block_colour
                RTS

* Shows the block: a cell of foreground in block_colour. Keeps A.
draw_block
                PSHS A,B
                LDA block_colour
                ASLA
                ASLA
                ASLA
                ASLA
                PSHS A
                LDA text_colour
                ANDA #$0F
                ORA ,S+
                LDB #$FF
                BRA fill_block_cell

* Blanks the block's cell. Keeps A.
erase_block
                PSHS A,B
                LDA text_colour
                CLRB
                ; falls into fill_block_cell

* Colour byte A and pixel byte B into all eight rows of the block's cell.
fill_block_cell
                PSHS B
                LDB block_row
                ASLB
                LDX #row_offsets
                LDX B,X
                LDB block_column
                ABX
                PSHS A
                JSR select_colours
                PULS A
                STA ,X
                STA 40,X
                STA 80,X
                STA 120,X
                STA 160,X
                STA 200,X
                STA 240,X
                STA 280,X
                JSR select_pixels
                PULS B
                STB ,X
                STB 40,X
                STB 80,X
                STB 120,X
                STB 160,X
                STB 200,X
                STB 240,X
                STB 280,X
                PULS A,B,PC

pen_title       FCB CH_COLOUR,COLOUR_NOTE
                FCC "PEN: press to draw, Stop ends."
                FCB 0
joy_title       FCB CH_COLOUR,COLOUR_NOTE
                FCC "JOY: move with a joystick, Stop ends."
                FCB 0
