# Runs that must end in time: the good sample disc, its damaged copies (one for each kind
# of file it holds), and runs that wait on a screen. Each row: the file (relative to the
# disc), its damage (damage_file.cpp's, or "intro": GAME.INI with the start-up screens on,
# or "all": every file gone), the frames to run (0: until the game quits), the input file
# in tests/boot ("answer": a pad answers the start-up card check; "none": no input), and
# what the run must print (a regular expression).
set(damaged_disc_cases
  good empty_disc empty_game_ini no_intro game_ini tk_paths language no_scene scene terrain instances
  script script_code mesh text_mesh texture frame_list material_set entity entity_extension hero effect
  animation_table animation scene_animation collision lip_sync sound_list audio_image music_stream movie
  reset_on_the_logo unanswered_dialog paused_for_ever)
set(damaged_disc_good            -                             none    60  answer "")
set(damaged_disc_empty_disc      -                             all     60  none   "Could not open ini file GAME.INI")
set(damaged_disc_empty_game_ini  GAME.INI                      empty   60  none   "The ini file GAME.INI is empty")
set(damaged_disc_no_intro        GAME.INI                      intro   0   none   "waiting on START on the press-start screen")
set(damaged_disc_game_ini        GAME.INI                      noise   60  answer "GAME.INI")
set(damaged_disc_tk_paths        tk_paths.txt                  noise   60  answer "Path file tk_paths.txt")
set(damaged_disc_language        locales/english.lng           cut     60  answer "english.lng ends inside")
set(damaged_disc_no_scene        levels/sample/sample.scn      missing 60  answer "scene levels.sample.sample.scn .SCENE_NAME in GAME.INI. is not on the disc")
set(damaged_disc_scene           levels/sample/sample.scn      cut     60  answer "sample.scn")
set(damaged_disc_terrain         levels/sample/sample.terx     cut     60  answer "sample.terx: the file ends early")
set(damaged_disc_instances       levels/sample/sample.sin      noise   60  answer "sample.sin")
set(damaged_disc_script          levels/sample/sample.sx       cut     60  answer "sample.sx")
set(damaged_disc_script_code     levels/sample/sample.sxb      cut     60  answer "sample.sx.*code")
set(damaged_disc_mesh            levels/sample/room.gcmesh     noise   60  answer "room.gcmesh")
set(damaged_disc_text_mesh       levels/sample/crate.txtmesh   cut     60  answer "crate.txtmesh")
set(damaged_disc_texture         levels/sample/gct/room.gct    cut     60  answer "room.gct")
set(damaged_disc_frame_list      levels/gct/spark.ifl          empty   60  answer "spark.ifl")
set(damaged_disc_material_set    levels/sample/walls.mts       noise   60  answer "walls.mts")
set(damaged_disc_entity          levels/sample/crate.ent       cut     60  answer "crate.ent")
set(damaged_disc_entity_extension levels/sample/crate.enx      empty   60  answer "crate.enx")
set(damaged_disc_hero            characters/tarnok/tarnok.ent  cut     60  answer "tarnok.ent")
set(damaged_disc_effect          fx/crate_burst.ent            cut     60  answer "crate_burst.ent")
set(damaged_disc_animation_table levels/sample/spinner.ani     empty   60  answer "spinner")
set(damaged_disc_animation       levels/sample/spin.anmb       cut     60  answer "spin.anmb")
set(damaged_disc_scene_animation levels/sample/crate_scene.snmb cut    60  answer "crate_scene")
set(damaged_disc_collision       levels/sample/prop.colb       noise   60  answer "prop.colb")
set(damaged_disc_lip_sync        levels/sample/crate.voq       empty   60  answer "crate.voq")
set(damaged_disc_sound_list      gcsound/ENGLISH/sample.snd    cut     60  answer "sample.snd")
set(damaged_disc_audio_image     gcsound/ENGLISH/sample.gsw    noise   60  answer "sample.gsw")
set(damaged_disc_music_stream    gcsound/ENGLISH/MUSIC_SAMPLE.adp noise 300 answer "MUSIC_SAMPLE")
set(damaged_disc_movie           levels/sample/intro.h4m       cut     700 answer "intro.h4m")
set(damaged_disc_reset_on_the_logo GAME.INI                    intro   0   reset_on_the_logo.txt "the console was reset")
set(damaged_disc_unanswered_dialog -                           none    0   none   "waiting on an answer to the dialog")
set(damaged_disc_paused_for_ever   -                           none    0   pause_and_leave.txt "waiting on START to resume the paused game")
