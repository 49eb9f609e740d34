/*
 * Draws the screens that run outside the main loop (logo, legal text, press-start and loading),
 * and the in-game interface laid over each frame. The outside screens build a widget tree, render
 * it under temporary transforms, send the frame and wait for the retrace, so their loops pace
 * themselves. The loading screen is built once, advanced by calls to render_load_meter, and torn
 * down by destroy_loading_widgets. The interface pass reads flags on the game object to decide
 * which layers appear. Small helper objects save transforms and file callbacks and restore them at
 * the end of a scope.
 */
#include "game/game.h"

#include "visual/geometry_manager.h"
#include "console/os.h"
#include "console/vi.h"
#include "core/case_compare.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/localize_manager.h"
#include "core/memory.h"
#include "core/os_file.h"
#include "core/random.h"
#include "game/dialog_widget.h"
#include "core/stash_builder.h"
#include "game/level_context.h"
#include "game/pal_to_ntsc_check.h"
#include "game/screen_waits.h"
#include "camera/camera.h"
#include "hero/tarnok_controls.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"
#include "platform/input/input_mgr.h"
#include "platform/sound/sox_sound.h"
#include "platform/sound/soxx_wrapper.h"
#include "platform/system_callbacks.h"
#include "ui/entity_widget.h"
#include "scriptlib/script_controller.h"
#include "ui/interface_widget.h"
#include "ui/picture_widgets.h"
#include "ui/screen_widgets.h"
#include "ui/script_widget_holder.h"
#include "ui/status_widgets.h"
#include "ui/subtitles.h"
#include "ui/text_file_widget.h"
#include "visual/material.h"
#include "geometry/region.h"
#include "world/world_dynamics_system.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int control_skip_movie = 168;
constexpr int control_skip_logo = 202;
constexpr int max_tips = 13;
constexpr int tips_outside_menu = 4;
constexpr float legal_time = 5.0f;
constexpr float logo_hold_time = 3.0f;
constexpr float logo_end_wait = 0.5f;
constexpr int logo_fade_frames = 31;
// Frames 0 to 15 of the logo's fade-in ignore the skip buttons; frame 16 is the first that obeys
// them.
constexpr int logo_skip_from = 16;
constexpr float press_start_guard = 0.5f;
constexpr float press_start_timeout = 30.0f;
// Serves both as the meter's horizontal position and as the height where it stops moving.
constexpr float meter_stop = 0.75f;

game::screen_listener screen_frame_listener = nullptr;

std::uint64_t clock_now()
{
  return console::os::get_time();
}

// A stamp later than the clock gives 0; the unsigned subtraction would otherwise wrap to a huge
// time.
float seconds_from(std::uint64_t stamp)
{
  const std::uint64_t t = clock_now();
  return t > stamp ? static_cast<float>(static_cast<double>(t - stamp) / static_cast<double>(console::os::timer_clock))
                   : 0.0f;
}

// A font name with the Japanese prefix in Japanese.
stringx screen_font(const char* name)
{
  char out[128];
  if (localize_manager::instance && localize_manager::instance->append_japanese_prefix(name, out, sizeof out))
    return stringx(out);
  return stringx(name);
}

// The widget is left hidden afterwards, so it is seen only in frames that ask for it. A null
// widget is ignored, which lets empty tip slots be passed in.
void draw_once(widget* w)
{
  if (!w)
    return;
  w->show();
  w->render();
  w->hide();
}

// The interface's transforms, saved and replaced for a screen of widgets and put back.
class widget_view
{
public:
  // Both transforms are saved before either is replaced. The projection stretches y by 4/3 and
  // scales depth by the given factor: 1 for the full screens, 0.02 for the interface over the
  // game. Without a geometry manager, nothing is saved or set.
  explicit widget_view(float depth_scale)
  {
    geometry_manager* gm = geometry_manager::instance;
    if (!gm)
      return;
    saved_view = gm->get_xform(geometry_manager::xform_world_to_view);
    saved_projection = gm->get_xform(geometry_manager::xform_view_to_projection);
    gm->set_cop(static_cast<float>(vrxGetScreenWidth()) / 2.0f, static_cast<float>(vrxGetScreenHeight()) / 2.0f, 0.0f,
                0.0495f);
    gm->set_xform(geometry_manager::xform_world_to_view, identity_matrix);
    matrix4x4 scale = identity_matrix;
    scale.m[1][1] = 4.0f / 3.0f;
    scale.m[2][2] = depth_scale;
    gm->set_xform(geometry_manager::xform_view_to_projection, scale);
  }
  ~widget_view()
  {
    geometry_manager* gm = geometry_manager::instance;
    if (!gm)
      return;
    gm->set_xform(geometry_manager::xform_view_to_projection, saved_projection);
    gm->set_xform(geometry_manager::xform_world_to_view, saved_view);
  }
  widget_view(const widget_view&) = delete;
  widget_view& operator=(const widget_view&) = delete;

private:
  matrix4x4 saved_view = identity_matrix;
  matrix4x4 saved_projection = identity_matrix;
};

// A loading-screen text block: its width, line spacing, alignments, font and text.
block_info_t loading_block(float max_width, float line_spacing, int x_align, int y_align, const stringx& font_name,
                           const stringx& text)
{
  block_info_t info;
  info.max_width = max_width;
  info.line_spacing = line_spacing;
  info.x_align = x_align;
  info.y_align = y_align;
  info.font_name = font_name;
  info.text = text;
  return info;
}

text_widget* centred_text(const char* name, widget* parent, float x, float y, float scale, const stringx& text,
                          const stringx& font_name)
{
  auto* t = new text_widget(name, parent, x, y, scale, text, font_name, 0.0f);
  t->x_align = 2;
  t->y_align = 1;
  return t;
}

// Sends the frame and waits for the retrace that shows it: the screens run outside the
// main loop, which would otherwise keep the pace.
void send_screen_frame()
{
  // The count is taken before sending. If it reads 100 here and 101 after the sender finishes, a
  // retrace has already passed and waiting again would cost a second one.
  const std::uint32_t before = console::vi::get_retrace_count();
  vrxListSend(true);
  vrxWaitForSender();
  if (console::vi::get_retrace_count() == before)
    console::vi::wait_for_retrace();
}

// While it lives, the graphics library reads (when asked) and releases files through the
// loading widgets' callbacks; its other callbacks stay.
class loading_file_callbacks
{
public:
  // The complete callback set is copied first, so the fields not swapped keep their values and the
  // destructor can restore them all. Such objects must end in the reverse order of their creation,
  // or an older set would overwrite a newer one.
  explicit loading_file_callbacks(bool reads) : saved(vrxSystemCallbacks)
  {
    vrxSystemCallbackStruct swapped = saved;
    if (reads)
      swapped.read_file = loading_widgets_readfile_callback;
    swapped.release_file = loading_widgets_releasefile_callback;
    vrxSetSystemCallbacks(swapped);
  }
  ~loading_file_callbacks() { vrxSetSystemCallbacks(saved); }
  loading_file_callbacks(const loading_file_callbacks&) = delete;
  loading_file_callbacks& operator=(const loading_file_callbacks&) = delete;

private:
  vrxSystemCallbackStruct saved;
};

}  // namespace

// Returns 1 with the whole file in a 32-byte aligned block that the release callback must free. On
// failure it returns 0 and leaves the buffer null with size 0. An empty file counts as a failure,
// and so does a read that comes up short, whose block is freed here.
int loading_widgets_readfile_callback(const char* path, vrxFileBuf* buf, unsigned int)
{
  if (!buf)
    return 0;
  buf->data = nullptr;
  buf->size = 0;
  os_file file(stringx(path), 1);
  const int size = file.is_file_open() ? file.get_size() : 0;
  void* data = size > 0 ? arch_memalign(32, static_cast<unsigned long>(size)) : nullptr;
  if (!data)
    return 0;
  if (file.read(data, size) != size) {
    arch_free(data);
    return 0;
  }
  buf->data = data;
  buf->size = static_cast<std::uint32_t>(size);
  return 1;
}

// Must be paired with loading_widgets_readfile_callback, because it frees with arch_free what that
// one got from arch_memalign.
void loading_widgets_releasefile_callback(vrxFileBuf* buf)
{
  if (!buf)
    return;
  arch_free(buf->data);
  buf->data = nullptr;
  buf->size = 0;
}

void game::set_screen_listener(screen_listener l)
{
  screen_frame_listener = l;
}

// The order matters: devices are polled before the menu controls are updated, and the deltas are
// read last. Each call consumes a poll, so callers make one per frame. Only a fresh press answers
// true, not a button held down.
bool game::skip_button_check()
{
  if (!input_mgr::instance)
    return false;
  update_first_script_controller();
  input_mgr::instance->poll_devices();
  update_menu_controls();
  return input_mgr::instance->get_control_delta(control_skip_movie) == 1.0f ||
         input_mgr::instance->get_control_delta(control_skip_logo) == 1.0f;
}

// Draws one complete frame of the given widget; a null widget still sends an empty frame. Under
// NO_LOAD_SCREEN it returns before drawing, counting or telling the listener.
void game::render_intro_screen(widget* w, bool)
{
  if (developer_flag(os_developer_options::NO_LOAD_SCREEN))
    return;
  material::flush_last_context();
  material::flush_last_context();
  // The inner scope puts the transforms back before finish_render and the send.
  widget::prepare_to_render();
  {
    widget_view view(1.0f);
    vrxListInit();
    vrxSetClearFlags(0);
    widget::begin_interface_scene(3);
    if (w)
      w->render();
    widget::end_interface_scene();
  }
  widget::finish_render();
  send_screen_frame();
  ++screen_frames;
  count_screen_frame();
  if (screen_frame_listener)
    screen_frame_listener(w);
}

// Plays the logo from start to finish: fade in, hold for three seconds, fade out, then half a
// second's wait. A skip returns at once and leaves the page alive, so the caller must follow with
// destroy_trovash_page.
bool game::create_trovash_page()
{
  trovash_page = std::make_unique<widget>("trovash", nullptr, 0.0f, 0.0f);
  auto* logo = new bitmap_widget("trovash logo", trovash_page.get(), 64.0f, 112.0f, 0);
  logo->open("trovash");
  logo->resize(512.0f, 256.0f);
  logo->set_blend_mode(2);
  trovash_page->show();
  vrxResetDisplay();
  // Over 31 frames the alpha runs from 0 to 1 in steps of 1/30: frame 15 gives 0.5 in both
  // directions, and frame 0 of the fade-out gives 1. The fade is set on the children, not on the
  // page.
  const auto fade = [this](int frame, bool in) {
    for (widget* child : trovash_page->get_children())
      child->fade_to(static_cast<float>(in ? frame : logo_fade_frames - 1 - frame) / 30.0f);
    render_intro_screen(trovash_page.get(), false);
  };
  for (int i = 0; i < logo_fade_frames && !screens_should_stop(); ++i) {
    fade(i, true);
    // The input is still polled while skipping is barred, so a button pressed in these frames does
    // not show up as a new press at frame 16.
    if (i < logo_skip_from) {
      update_first_script_controller();
      if (input_mgr::instance)
        input_mgr::instance->poll_devices();
      update_menu_controls();
    } else if (skip_button_check()) {
      return true;
    }
  }
  const std::uint64_t held = clock_now();
  while (seconds_from(held) <= logo_hold_time && !screens_should_stop()) {
    if (skip_button_check())
      return true;
    render_intro_screen(trovash_page.get(), false);
  }
  for (int i = 0; i < logo_fade_frames && !screens_should_stop(); ++i) {
    fade(i, false);
    if (skip_button_check())
      return true;
  }
  console::os::wait_ticks(static_cast<std::uint64_t>(logo_end_wait * static_cast<float>(console::os::timer_clock)));
  return true;
}

void game::destroy_trovash_page()
{
  trovash_page.reset();
}

// The background is made and shown first, so the page exists even when the text cannot be found or
// read.
void game::create_legal_page()
{
  legal_page = std::make_unique<background_widget>("legal bg", nullptr, 0.0f, 0.0f, stringx("interface\\gct\\legal_0"));
  legal_page->show();
  if (!localize_manager::instance || !file_manager::instance)
    return;
  const stringx legal_file = localize_manager::instance->get_legal_txt_filename();
  // Traced as the mesh and texture loaders trace a missing file: a disc may well have none.
  if (!file_manager::instance->file_exists(filespec(legal_file), false)) {
    vrxPrintf("Screen text '%s' is missing; its screen shows no lines\n", legal_file.c_str());
    return;
  }
  std::string text;
  if (!read_whole_file(legal_file, text))
    return;
  const std::vector<stringx> lines = split_text_lines(text.data(), text.size());
  if (lines.empty())
    error("Screen text '%s' holds no line", legal_file.c_str());
  int n = 0;
  // The first line sits at a height of 0.20 and each later one 0.04 lower, so the fifth is at
  // 0.36.
  for (const stringx& line : lines) {
    ++n;
    text_widget* t = centred_text("legal text", legal_page.get(), 0.5f, 0.16f + 0.04f * static_cast<float>(n), 1.0f,
                                  line, screen_font("ch22"));
    t->scale_to(0.9f, 0.88f);
    t->set_layer(1);
    t->show();
  }
}

// Runs the whole opening: logo, legal page, movies, then the press-start loop and the startup
// checks. Every part works inside its own level file context, closed before the next is opened.
// NO_INTRO skips what is shown, but the legal page is still built and the startup checks still
// run.
void game::render_intros()
{
  // While this is set, is_button_pressed looks at controllers 1 to 8, so whoever presses START
  // gets the current pad. It is cleared again at the end.
  set_any_pad(true);
  const bool shown = !developer_flag(os_developer_options::NO_INTRO);
  open_level_file_context("bonus\\legal", "bonus\\legal");
  if (shown) {
    create_trovash_page();
    destroy_trovash_page();
  }
  create_legal_page();
  const std::uint64_t legal_stamp = clock_now();
  vrxResetDisplay();
  // The legal page stays for its five seconds; no button is checked here.
  while (shown && seconds_from(legal_stamp) <= legal_time && !screens_should_stop()) {
    system_idle();
    render_intro_screen(legal_page.get(), false);
  }
  // The page goes before its textures are released, and both before the context closes.
  legal_page.reset();
  vrxReleaseAllTextures();
  close_level_file_context();
  if (shown && !developer_flag(os_developer_options::NO_MOVIES)) {
    play_movie("MOVIES\\QUENDRAL");
    play_movie("MOVIES\\MORVANEX");
  }
  bool pressed = false;
  // Each round plays the movie and then waits at the press-start screen. Thirty seconds without an
  // answer start another round, and from the second round on the movie plays with demo_playing
  // set.
  for (int round = 0; shown && !pressed && !screens_should_stop(); ++round) {
    demo_playing = round > 0;
    play_movie("MOVIES\\ORIGIN1");
    open_level_file_context("bonus\\start", "bonus\\start");
    soxxReset("bonus\\menu", false);
    set_default_volumes();
    press_start =
        std::make_unique<background_widget>("press start bg", nullptr, 0.0f, 0.0f, stringx("interface\\gct\\pressstart0"));
    press_start->set_layer(5);
    press_start->show();
    text_widget* prompt = centred_text("press START wid", press_start.get(), 0.5f, 0.5f, 1.3f, stringx("$Press START"),
                                       screen_font("ch22"));
    prompt->set_layer(6);
    prompt->show();
    vrxResetDisplay();
    const std::uint64_t shown_at = clock_now();
    for (;;) {
      system_idle();
      poll_controllers();
      // A set g_stash_creator counts as a press on every pass, so the screen is left as soon as
      // the half-second guard is over, without a player.
      if (is_button_pressed(start_axis) || g_stash_creator) {
        pressed = true;
        if (seconds_from(shown_at) > press_start_guard) {
          press_start_answered = true;
          dialog_widget::play_confirm_sound();
          break;
        }
      } else {
        render_intro_screen(press_start.get(), false);
      }
      // can_be_answered also ends the wait, so the loop does not depend on a pad alone.
      if (seconds_from(shown_at) > press_start_timeout || screens_should_stop() ||
          !can_be_answered("START on the press-start screen"))
        break;
    }
    press_start.reset();
    vrxReleaseAllTextures();
    soxReleaseAllSounds();
    soxFrameAdvance(0.1f);
    close_level_file_context();
  }
  // Cleared because the last round may have set it, and the startup checks are not part of the
  // demo.
  demo_playing = false;
  open_level_file_context("bonus\\warning", "bonus\\warning");
  soxxReset("bonus\\menu", false);
  set_default_volumes();
  run_startup_checks();
  soxReleaseAllSounds();
  vrxReleaseAllTextures();
  close_level_file_context();
  set_any_pad(false);
}

// Does nothing when already built, until the flag is cleared by one of the destroy methods. Under
// NO_LOAD_SCREEN the flag is set but no widget is made, which is why the render methods test
// loading_bg.
void game::construct_loading_widgets()
{
  if (loading_widgets)
    return;
  loading_widgets = true;
  if (developer_flag(os_developer_options::NO_LOAD_SCREEN))
    return;
  // The widgets read their pictures straight from the disc, not through the level archive
  // being opened.
  const loading_file_callbacks from_disc(true);
  const stringx font_name = screen_font("LOADTEX\\ch22");
  wait_text = std::make_unique<text_block_widget>("Please Wait", nullptr, 320.0f, 410.0f,
                                                  loading_block(358.0f, 28.0f, 2, 1, font_name, stringx("$Please Wait")));
  wait_text->set_layer(4);
  wait_text->set_color(color{1.0f, 1.0f, 1.0f, 1.0f});
  wait_text->scale_to(1.1f, 1.1f);
  tips.clear();
  // The vector has 13 null slots from the start, so a slot number can be used as an index whether
  // or not its tip gets made.
  tips.resize(max_tips);
  tip_count = 0;
  chosen_tip = 0;
  if (!developer_flag(os_developer_options::NO_TIPS) && loading_screen_active && localize_manager::instance) {
    // The archive's name picks the tips file. The bonus variant is asked for only when its path is
    // exactly the bonus folder.
    const filespec archive{stringx(g_stash_name)};
    const bool bonus = std::strcmp(archive.path.c_str(), "bonus\\") == 0;
    bool menu = false;
    // A level without tips of its own shows the menu's, so its file may well be missing.
    const stringx level_tips = localize_manager::instance->get_tips_filename(archive.name, bonus);
    if (file_manager::instance && file_manager::instance->file_exists(filespec(level_tips), false))
      tips_file = std::make_unique<text_file_widget>("Tips Text", nullptr, 0.0f, 0.0f, level_tips.c_str());
    if (!tips_file || !tips_file->is_file_loaded()) {
      menu = true;
      const stringx menu_tips = localize_manager::instance->get_tips_filename(archive.path + "menu", false);
      tips_file = std::make_unique<text_file_widget>("Tips Text", nullptr, 0.0f, 0.0f, menu_tips.c_str());
    }
    // The menu's tips are the last resort: a file of them that holds none is damage.
    if (menu && tips_file->is_file_loaded() && tips_file->get_num_lines() == 0)
      error("%s: the tips text holds no tips; the loading screen shows none", tips_file->get_file_name().c_str());
    // The menu's file supplies up to 13 tips, a level's own file 4, and a file without lines none.
    const int lines = tips_file->get_num_lines() == 0 ? 0 : menu ? max_tips : tips_outside_menu;
    for (int slot = 0; slot < lines; ++slot) {
      const stringx* line = tips_file->get_next_line();
      // A blank or one-character line uses up its slot without making a tip.
      if (line->length() <= 1)
        continue;
      auto tip = std::make_unique<text_block_widget>("Tips", nullptr, 320.0f, 240.0f,
                                                     loading_block(0.56f, 0.06f, 2, 2, font_name, *line));
      tip->set_layer(6);
      tip->set_color(color{1.0f, 1.0f, 1.0f, 1.0f});
      tip->scale_to(1.2f, 1.2f);
      tips[static_cast<std::size_t>(slot)] = std::move(tip);
      ++tip_count;
    }
    // With one tip or none, the random generator is not called, so its sequence does not move on.
    chosen_tip = tip_count > 1 ? tarnok::rand() % tip_count : 0;
  }
  loading_bg = std::make_unique<background_widget>("loading bg", nullptr, 0.0f, 0.0f, stringx("LOADTEX\\TKLOAD0"));
  loading_bg->set_layer(0);
  load_meter = std::make_unique<bitmap_widget>("Loading Vessik", nullptr, 448.0f, 96.0f, 0);
  load_meter->open(on_menu_level() ? "LOADTEX\\rvessikc" : "LOADTEX\\rvessik");
  load_meter->set_layer(5);
  load_meter->set_origin(0.5f, 0.99f);
}

// Only the release callback is swapped here: the pictures were read into arch_memalign blocks and
// must go back through the matching free. The swap therefore has to come before the widgets are
// reset.
void game::destroy_loading_widgets()
{
  loading_screen_active = false;
  const loading_file_callbacks from_disc(false);
  loading_bg.reset();
  load_meter.reset();
  wait_text.reset();
  tips_file.reset();
  tips.clear();
  tip_count = 0;
  loading_widgets = false;
}

// Layers are drawn by hand, each shown for just this frame. The tip is left out on the menu level
// even though one may have been chosen. The listener gets null because no single widget stands for
// this screen.
void game::render_loading_screen()
{
  if (!loading_bg || developer_flag(os_developer_options::NO_LOAD_SCREEN))
    return;
  material::flush_last_context();
  material::flush_last_context();
  widget::prepare_to_render();
  {
    widget_view view(1.0f);
    vrxListInit();
    vrxSetClearFlags(0);
    widget::begin_interface_scene(3);
    draw_once(loading_bg.get());
    if (!developer_flag(os_developer_options::NO_TIPS) && !on_menu_level() &&
        chosen_tip < static_cast<int>(tips.size()))
      draw_once(tips[static_cast<std::size_t>(chosen_tip)].get());
    draw_once(load_meter.get());
    draw_once(wait_text.get());
    widget::end_interface_scene();
  }
  widget::finish_render();
  send_screen_frame();
  ++screen_frames;
  if (screen_frame_listener)
    screen_frame_listener(nullptr);
}

// Called repeatedly as loading goes on; every call moves the meter one step and draws a frame. The
// step is counted even when nothing is drawn.
void game::render_load_meter()
{
  ++load_meter_steps;
  if (!loading_bg || developer_flag(os_developer_options::NO_LOAD_SCREEN))
    return;
  const float step = on_menu_level() ? 0.002f : 0.001f;
  // A rise of 0.1 takes 50 calls on the menu level and 100 elsewhere. The last step may pass 0.75
  // slightly, as from 0.7495 to 0.7505, and the next call sets it to 0.75 exactly.
  const float y = load_meter->get_y() >= meter_stop ? meter_stop : load_meter->get_y() + step;
  load_meter->move_to(meter_stop, y);
  render_loading_screen();
}

// Prepares the message ahead of time: the container is shown at once, but render_interface draws
// it only while controller_unplugged_msg is true. The layers run from the dimming black picture at
// 2, through the logo at 3, to the text at 4.
void game::construct_controller_unplugged_widget()
{
  controller_unplugged_msg = false;
  reconnect = std::make_unique<widget>("disconnect_container", nullptr, 0.0f, 0.0f);
  const color white{1.0f, 1.0f, 1.0f, 1.0f};
  auto* back = new bitmap_widget("disconnect_bkg", reconnect.get(), 0.0f, 0.0f, 0);
  back->open("black");
  back->set_layer(2);
  back->resize(640.0f, 480.0f);
  back->fade_to(0.8f);
  auto* first = new text_widget("disconnect_text1", reconnect.get(), 0.5f, 0.5f, 1.0f, stringx("$Please Reconnect 1"),
                                dialog_text_font_name(), 0.0f);
  first->x_align = 2;
  auto* second = new text_widget("disconnect_text2", reconnect.get(), 0.5f, 0.55f, 1.0f, stringx("$Please Reconnect 2"),
                                 dialog_text_font_name(), 0.0f);
  for (text_widget* t : {first, second}) {
    t->set_layer(4);
    t->set_color(white);
  }
  if (!on_menu_level()) {
    auto* logo =
        new entity_widget("disconnect_kivora_overlay", reconnect.get(), 0, 0, "interface\\entities\\Pause_Vessik_Red");
    logo->set_layer(3);
    logo->move_to(0.5f, 0.5f);
    logo->scale_to(1.0f);
  }
  // Has to follow the creation of all the children, since it clears the flag down the whole tree;
  // the message must stay visible while the game is paused.
  reconnect->set_flag_recursive(widget::flag_hidden_during_pause, false);
  reconnect->show();
}

void game::destroy_controller_unplugged_widget()
{
  reconnect.reset();
  controller_unplugged_msg = false;
}

// Clearing the flag lets construct_loading_widgets build again; the loading widgets themselves are
// not freed here.
void game::destroy_game_widgets()
{
  hud_clear();
  subtitles_kill();
  loading_widgets = false;
}

// True for one exact level name, ignoring case. is_menu_level is looser and accepts a name with
// "menu" anywhere in it.
bool game::on_menu_level() const
{
  return stricmp(level_name.c_str(), "m0menu\\menu") == 0;
}

bool game::is_menu_level() const
{
  stringx name = level_name;
  name.to_lower();
  return std::strstr(name.c_str(), "menu") != nullptr;
}

// Gives 0 until a frame time has been measured, which avoids dividing by zero.
float game::get_instantaneous_fps() const
{
  return measured_frame_time > 0.0f ? 1.0f / measured_frame_time : 0.0f;
}

// True for frames longer than about 77 milliseconds. An unmeasured frame is not slow, although its
// rate reads as 0.
bool game::runs_slowly() const
{
  return measured_frame_time > 0.0f && get_instantaneous_fps() < 13.0f;
}

// The third timing of the frame is not measured: 0.
float game::get_theoretical_fps() const
{
  // A frame of 0.033 seconds with 0.013 spent building the list leaves 0.020, so 50 frames a
  // second. A remainder under 0.0001, negative ones included, is reported as 10000.
  const float left = measured_frame_time - list_build_time;
  return left < 0.0001f ? 10000.0f : 1.0f / left;
}

namespace {

// A rate exactly on a limit takes the faster band, so 30 is coloured as 30 to 60.
color32 fps_color(float fps)
{
  if (fps < 15.0f)
    return color32{0, 0, 255, 255};
  if (fps < 30.0f)
    return color32{0, 128, 255, 255};
  if (fps < 60.0f)
    return color32{0, 255, 255, 255};
  return color32{255, 255, 255, 255};
}

// Both the node and the region it points to may be null. The returned name still belongs to the
// region and must not outlive it.
const stringx* region_name(const region_node* node)
{
  return node && *node->get_data() ? &(*node->get_data())->get_name() : nullptr;
}

// A missing entity prints "?" for the position, and a missing region prints "none" in the second
// colour.
void print_place(const char* label, const entity* e, int y)
{
  const region_node* where = e ? e->get_primary_region() : nullptr;
  const stringx* name = region_name(where);
  const stringx text = stringx(label) + (e ? v3tos(e->get_abs_position()) : stringx("?")) + " " +
                       (name ? *name : stringx("none"));
  const color32 known{128, 192, 192, 255};
  const color32 unknown{0, 128, 192, 255};
  hw_rasta::instance->print(text, vector2di{14, y}, name ? known : unknown);
}

}  // namespace

void game::show_debug_info()
{
  if (!hw_rasta::instance)
    return;
  print_place("HERO @ ", world ? world->get_hero_ptr(0) : nullptr, 52);
  print_place("CAMERA @ ", current_camera, 28);
}

// Draws in a fixed order, so later parts lie over earlier ones: the HUD and subtitle, the script
// widgets, the reconnect message, the board, then the debug text. It uses the saved transforms
// like the other screens but sends no frame itself.
void game::render_interface()
{
  widget::prepare_to_render();
  {
    widget_view view(0.02f);
    const bool interface_off = developer_flag(os_developer_options::INTERFACE_DISABLE);
    if (level_loaded && !interface_disabled) {
      if (!interface_off && !is_letterbox_active()) {
        if (hud && !controller_unplugged_msg && !intro_pending && !level_complete)
          hud->render();
        if (text_block_widget* subtitle_line = get_subtitle_widget())
          subtitle_line->render();
      } else if (hud && hud->get_status().is_shown())
        hud->get_status().render();
    }
    // The script widgets ignore the letterbox and interface_disabled, but give way to the
    // reconnect message and a pending intro.
    if (!interface_off && level_loaded && holder && !controller_unplugged_msg && !intro_pending)
      holder->render();
    if (controller_unplugged_msg && reconnect)
      reconnect->render();
    if (board)
      board->render();
    if (developer_flag(os_developer_options::SHOW_DEBUG_INFO))
      show_debug_info();
    entity* hero = world ? world->get_hero_ptr(0) : nullptr;
    if (xyz_cheat_enabled() && hero && hw_rasta::instance) {
      const vector3d p = hero->get_abs_position();
      char line[96];
      std::snprintf(line, sizeof line, "Hero position  (x: %5.2f, y: %5.2f, z: %5.2f)", static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z));
      hw_rasta::instance->print(stringx(line), vector2di{20, 410}, color32{100, 100, 255, 255});
    }
    // The cheat switches on the developer option itself, and nothing in this method switches it
    // off again, so the display stays after the cheat ends.
    if (os_developer_options::instance && !developer_flag(os_developer_options::SHOW_FPS) && fps_cheat_enabled())
      os_developer_options::instance->set_flag(os_developer_options::SHOW_FPS, true);
    if (developer_flag(os_developer_options::SHOW_FPS) && hw_rasta::instance) {
      const float fps = get_instantaneous_fps();
      char line[96];
      std::snprintf(line, sizeof line, "%2.0ffps (%3.1f) %2.2fMB", static_cast<double>(fps),
                    static_cast<double>(get_theoretical_fps()), 0.0);
      hw_rasta::instance->print(stringx(line), vector2di{20, 430}, fps_color(fps));
      // Reported only alongside the frame rate, and in the same colour.
      if (god_mode_cheat)
        hw_rasta::instance->print(stringx("God mode"), vector2di{20, 110}, fps_color(fps));
    }
  }
  widget::finish_render();
}
