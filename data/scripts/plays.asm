; The play scripts of the stand-in data.
;
; Written for a team attacking +y and, of each pair of like roles, for the right side: wing 2, defenceman 4
; and short-handed forward 8 (the centre 0 and the lone forward 9 play the middle; an extra attacker in the
; goalie's place, role 6, plays as a wing on the right). The game mirrors every
; zone, target and receiver for the left side (roles 1, 3, 7) and turns them round for a team attacking -y.
;
; Zones are row * 3 + lane: rows 0 (behind our net) to 7 (behind theirs), lanes 0 (far side), 1 (middle),
; 2 (my side). Action codes: 0 skate to the target, 1 shoot, 2 pass into an open lane, 3 go at the puck,
; 4 dump it in, 5 pass forward, 6 hold, 7 defend the zone, 10 clear, 11 shoot (coach's choice), 12 wait.

start:
    manpower pk even pp
even:
    players box main main                  ; four skaters and a goalie: two men short, play the box
main:
    possession def loose sup carry rush1 rushc rushs lone
pp:
    possession def pp_loose pp_sup pp_carry rush1 rushc rushs lone

; ---------------------------------------------------------------------------------------------------------
; The other team has the puck. In our end the centre and the defenceman on the puck's side go at it, the
; other defenceman keeps the front of the net and the wings cover the points; nobody else chases.
def:
    roles d_def d_wing d_centre d_wing
d_def:
    test missing 3 else d_def_pair         ; my partner is off or far away: stay home in front of the net
    zones 4
    weighted 7=230
    choose
d_def_pair:
    puckzone dd_net dd_slot dd_deep dd_net dd_slot dd_deep dd_net dd_slot dd_deep dd_mid*6 dd_far*9
dd_deep:                                   ; on my side of our end: take the carrier on, or hold my ground
    zones 5 4
    weighted 7=210 6=60 0=40
    choose
dd_slot:                                   ; in the middle: my side of the slot
    target 900 -7300
    weighted 7=210 0=80 6=60
    choose
dd_net:                                    ; on the far side: the front of the net, my post
    target 700 -7700
    weighted 0=100 6=80 7=200
    choose
dd_mid:                                    ; the neutral zone: back inside our blue line on my side
    target 1800 -3600
    weighted 0=70 6=40
    choose
dd_far:                                    ; in their end: keep the gap at the red line
    target 1800 -600
    hold
d_wing:
    test carrier 10 else dw_check          ; their defenceman has it: forecheck when the coach says so
    test coach0 2 else dw_check
    zones 20
    weighted 3=140 0=40
    choose
dw_check:
    puckzone dw_slot*8 dw_point dw_mid*6 dw_high*9
dw_point:                                  ; the puck at the point on my side: close him down
    zones 8 7
    weighted 0=100 6=60 7=200
    choose
dw_slot:                                   ; the puck low or away: between my point and the slot
    target 2200 -5000
    weighted 0=100 6=60
    choose
dw_mid:
    zones 11
    weighted 0=80 6=30
    choose
dw_high:                                   ; hold their blue line: the forecheck goes in when the coach calls it
    zones 14
    weighted 0=80 6=30
    choose
d_centre:
    puckzone dc_slot*9 dc_track*6 dc_fore*9
dc_slot:                                   ; down low: support the defence, on the carrier or in front
    zones 4
    weighted 7=200 0=80 6=40
    choose
dc_track:                                  ; back through the middle of the neutral zone
    zones 10
    weighted 0=80 6=30
    choose
dc_fore:                                   ; in their end: high in the middle, onside
    zones 13
    weighted 0=80 6=30
    choose

; ---------------------------------------------------------------------------------------------------------
; Nobody has the puck.
loose:
    roles l_def l_fwd l_fwd l_fwd
l_def:
    test puckahead else l_def_back         ; the puck is up the ice: step up to the red line, no pinching
    zones 11
    weighted 0=60 6=30
    choose
l_def_back:
    zones 8
    weighted 0=60 7=230 3=30
    choose
l_fwd:
    test role 0 else l_wing                ; the centre goes to the loose puck, the wings support him
    zones 13
    weighted 3=100 0=40
    choose
l_wing:                                    ; wide on my boards: back in our end, up at the red line elsewhere
    puckzone l_wing_back*9 l_wing_up*15
l_wing_back:
    zones 8
    weighted 0=100 3=40
    choose
l_wing_up:
    zones 14
    weighted 0=100 3=40
    choose

; ---------------------------------------------------------------------------------------------------------
; A team-mate has the puck.
sup:
    roles s_def s_wing s_centre s_wing
s_def:
    puckzone sd_back*9 sd_mid*6 sd_point*9
sd_back:                                   ; the breakout: wide on my side behind the play
    zones 5
    options 0 6
    choose
sd_mid:
    zones 11
    weighted 0=80 6=40
    choose
sd_point:                                  ; at the point, inside their blue line
    target 1700 3400
    hold
s_wing:
    puckzone sw_break*9 sw_mid*6 sw_far sw_slot sw_low sw_far sw_slot sw_low sw_far sw_slot sw_low
sw_break:                                  ; up the boards for the outlet pass
    zones 11
    waittarget
    hold
sw_mid:                                    ; wait at their blue line: in before the puck is offside
    zones 14
    weighted 0=100 6=30
    choose
sw_low:                                    ; the puck on my side: low on my boards
    zones 20
    hold
sw_slot:                                   ; the puck in the middle: my side of the slot
    target 1500 7000
    hold
sw_far:                                    ; the puck on the far side: to the back door
    target 1300 7500
    hold
s_centre:
    puckzone sc_low*9 sc_mid*6 sc_slot*9
sc_low:
    zones 7
    weighted 0=80 6=30
    choose
sc_mid:                                    ; follow the play up the middle, onside
    zones 13
    weighted 0=90 6=20
    choose
sc_slot:                                   ; the high slot, for the pass out
    target 0 6300
    waittarget
    hold

; ---------------------------------------------------------------------------------------------------------
; The puck carrier.
carry:
    roles c_def c_fwd c_fwd c_fwd
c_def:
    puckzone cd_own*9 cd_mid*3 cd_red*3 cd_point*6 behind_far behind_near behind_near
cd_own:
    test pressure 70 else cd_own_calm
    test zone 2 else cd_clear              ; pinned in my corner: off the glass and out
    cue 99
cd_clear:                                  ; hemmed in: high off the glass and out, or the quick pass;
    weighted 10=150 2=100 4=60             ; else fire it down the ice (an icing beats a goal against)
    choose
cd_own_calm:                               ; up to my wing, else the centre: the puck moves faster than
    zones 11                               ; the forecheck; skate it out only now and then
    weighted 5=110 2=70 0=20
    receivers 2 0
    choose
cd_mid:                                    ; short of the red line a dump is icing: move it
    zones 14
    weighted 5=80 0=60
    receivers 2 0
    choose
cd_red:                                    ; over the red line: up to my wing, or carry it on
    zones 14
    weighted 5=80 0=60
    receivers 2 0
    choose
cd_point:                                  ; at the point: move it down low to where my team-mates are,
    zones 16                               ; else walk the line to the middle until a lane opens; a shot
    test matesright else cd_point_shot     ; from out here through the traffic seldom goes in
    weighted 2=100 0=20
    choose
cd_point_shot:
    weighted 2=100 0=40
    choose
c_fwd:
    puckzone cf_own*9 cf_mid*3 cf_red*3 cf_entry*3 cf_attack*3 behind_far behind_near behind_near
cf_own:                                    ; move it up on my side; under pressure the quick pass, or
                                           ; off the glass rather than down the ice for an icing
    zones 11 14
    test pressure 65 else cf_own_carry
    weighted 10=120 2=100 0=20 4=60
    choose
cf_own_carry:
    weighted 0=40 5=100 2=50
    receivers 11                           ; the team-mate on the rush, when there is one
    choose
cf_mid:                                    ; short of the red line a dump is icing: carry it or move it
    zones 17
    weighted 0=100 5=40
    receivers 0 2
    choose
cf_red:                                    ; over the red line: carry it in; a pass here would leave me
    test notzone 13 else cf_mid_centre     ; offside ahead of it. The centre lane decides the side by
    zones 17                               ; the puck
    test pressure 55 else cf_red_carry     ; closed down at their line: put it deep and go
    weighted 4=40 0=60
    choose
cf_red_carry:
    weighted 0=100
    choose
cf_mid_centre:
    test puckright else cf_mid_left
    zones 17
    jump cf_mid_go
cf_mid_left:
    zones 15
cf_mid_go:
    weighted 0=110
    choose
cf_entry:                                  ; just over their blue line: carry it in first, then make the
    test puckahead else cf_entry_carry     ; play (a pass back from the line leaves me offside)
    jump cf_attack
cf_entry_carry:
    zones 19
    weighted 0=100
    choose
cf_attack:
    test zone 19 else cf_attack_wide       ; in the slot: shoot
    weighted 1=150 11=60 2=60
    choose
cf_attack_wide:
    test role 9 else cf_attack_cycle       ; alone up front: cut in, put it deep, or now and then shoot
    zones 19
    weighted 1=20 0=60 4=40
    choose
cf_attack_cycle:                           ; up high: cut to the slot or find a team-mate
    test notzone 18 else cf_attack_low
    test notzone 20 else cf_attack_low
    zones 19
    weighted 0=120 2=50
    choose
cf_attack_low:                             ; down low beside the net the angle is too sharp to shoot:
    zones 19                               ; cut in to the slot, find the open man in front or go back
    weighted 0=100 2=70 5=40               ; to the point
    receivers 4 3
    choose
behind_far:                                ; behind their goal line no shot can go in: out in front,
    zones 15                               ; back up the boards on the side I am on to cycle it, or to
                                           ; the point
    jump behind_go
behind_near:                               ; (from right behind the net, my own side: the puck's side
    zones 17                               ; would swing with every step I take across the middle)
behind_go:
    weighted 0=100 5=60 2=60
    receivers 4 3
    choose

; ---------------------------------------------------------------------------------------------------------
; Rushes.
rush1:                                     ; one on one: to the net; the shot comes from in close, on
    zones 19                               ; the way or in the slot at the latest
    jump rush_slot
rushc:                                     ; with support: drive wide and feed the late man; the shot
    test notzone 19 else rush_cut          ; comes once in close
    test notzone 18 else rush_in
    test notzone 20 else rush_in
    zones 20 19
    weighted 0=80 5=60
    receivers 11
    choose
rush_in:                                   ; down low on the wing, where the drive ends: cut in to the
    zones 19                               ; slot or feed the late man
    weighted 0=100 5=60
    receivers 11
    choose
rush_cut:
    zones 19
rush_slot:
    waittarget
    weighted 1=150 11=60
    choose
rushs:                                     ; the support: drive to the far post, onside: up to their
    puckzone rushs_up*15 rushs_gate*9      ; line, in once the puck is well in
rushs_gate:
    test puckahead else rushs_up
    zones 19
    waittarget
    hold
rushs_up:
    target 1300 2400
    waittarget
    hold
lone:                                      ; the last defender: stay between the puck and the net
    zones 4                                ; and play the man only when he comes to me
    weighted 7=250 3=10
    choose

; ---------------------------------------------------------------------------------------------------------
; Power play.
pp_sup:                                    ; out of their end, the way up is the even game's; in it, set up
    roles ppd ppw ppc ppw
ppd:
    puckzone sd_back*9 sd_mid*6 ppd_set*9
ppd_set:                                   ; the umbrella: both defencemen at the points
    target 2000 3300
    hold
ppw:
    puckzone sw_break*9 sw_mid*6 ppw_set*9
ppw_set:
    zones 20
    waittarget
    hold
ppc:
    puckzone sc_low*9 sc_mid*6 ppc_set*9
ppc_set:                                   ; the slot in front of their net: take my spot and battle for it
    zones 19
    waittarget
    holdwait
pp_loose:                                  ; nobody has it in their end: keep it in; the points hold the
    roles ppl_def ppl_fwd ppl_fwd ppl_fwd  ; line, the forwards go at it
ppl_def:
    puckzone l_def*15 ppl_point*9
ppl_point:
    target 2000 3300
    weighted 3=90 0=60
    choose
ppl_fwd:
    puckzone l_fwd*15 ppl_fwd_in*9
ppl_fwd_in:
    zones 19
    weighted 3=140 0=30
    choose
pp_carry:
    puckzone cf_own*9 cf_mid*3 cf_red*3 pp_high*3 pp_low pp_slot pp_low behind_far behind_near behind_near
pp_high:                                   ; up high: get it down to the man in front or walk in; a shot
    test pressure 50 else pp_high_open     ; from the point through the box seldom goes in
    zones 19
    weighted 2=120 0=30
    choose
pp_high_open:
    zones 19
    weighted 0=130 2=50 1=10
    choose
pp_low:                                    ; beside the net: in to the slot, or across to the man there
    zones 19
    weighted 0=130 2=50
    choose
pp_slot:                                   ; in the slot with the extra man: shoot
    weighted 1=150 11=60 2=40
    choose

; ---------------------------------------------------------------------------------------------------------
; Short-handed.
pk:
    possession pk_def pk_loose pk_sup pk_carry pk_sup pk_carry pk_sup pk_def
box:
    possession pk_def pk_loose pk_sup pk_carry pk_sup pk_carry pk_sup pk_def
pk_def:
    roles pkd_def pkd_fwd pkd_fwd pkd_fwd
pkd_def:                                   ; low in the box: go at the carrier only on my side
    puckzone pkd_hold pkd_hold pkd_press pkd_hold pkd_hold pkd_press pkd_hold*3 pkd_line*15
pkd_press:
    zones 5
    weighted 7=230 3=60
    choose
pkd_hold:
    target 1200 -7200
    weighted 0=100 6=80 7=200
    choose
pkd_line:                                  ; the puck out of our end: back to our blue line
    target 1500 -3600
    weighted 0=100 6=60
    choose
pkd_fwd:
    test role 9 else pkd_box               ; the lone forward takes the middle
    zones 7
    weighted 7=230 3=80
    choose
pkd_box:                                   ; high in the box on my side: the point on my side is mine
    puckzone pkb_hold*8 pkb_press pkb_mid*6 pkb_high*9
pkb_press:
    zones 8
    weighted 7=230 3=50 6=30
    choose
pkb_hold:
    target 1500 -4800
    weighted 0=100 6=80 7=200
    choose
pkb_mid:                                   ; in the neutral zone: wide on my side, on the way back
    zones 11
    weighted 0=80 6=40
    choose
pkb_high:
    zones 14
    weighted 0=80 3=50
    choose
pk_loose:                                  ; a man short: go for it when it is there, else keep the box
    roles pkl_def pkl_fwd pkl_centre pkl_fwd
pkl_def:
    zones 5
    weighted 0=90 3=40
    choose
pkl_fwd:
    zones 8
    weighted 0=80 3=60
    choose
pkl_centre:
    zones 7
    weighted 0=80 3=60
    choose
pk_sup:                                    ; a team-mate has it: spread for the way out
    roles pks_def pks_fwd pks_centre pks_fwd
pks_def:
    zones 8
    options 0 6
    choose
pks_fwd:
    zones 11
    options 0 6
    choose
pks_centre:
    zones 13
    options 0 6
    choose
pk_carry:                                  ; clear it down the ice, or carry it up my boards (a hold
    puckzone pk_carry_go*24                ; kept from before I had the puck ends here)
pk_carry_go:
    zones 11 14
    test manpower 2 else pk_clear
    weighted 10=150 0=20
    choose
pk_clear:
    weighted 10=100 4=60 0=40
    choose

; Nothing runs past the last branch.
done:
    end
