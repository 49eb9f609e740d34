/*
 * Builds conglomerates from small .ent and .enx texts and checks the member tree, skeleton,
 * capsule, flags, regions, pools and copies that result. A test describes its nodes as node_source
 * trees, writes them to the fixture's disc and has the maker load them through make or
 * acquire_entity. What is reported during make is captured, so a test can check the messages too.
 * Making a second conglomerate from the same file while the first one lives copies the first,
 * which is why tests change HERO and then look at COPY. Files must be on disc before the call that
 * loads them.
 */
#include "entity/conglomerate.h"
#include "entity/polytube.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/box_trigger_interface.h"
#include "world/capsule_alter_sys.h"

#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/skeleton_interface.h"
#include "items/scanner.h"
#include "platform/gfx/vrx_mesh.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/conglomerate_writer.h"
#include "tools/light_writer.h"
#include "tools/mesh_writer.h"
#include "tools/text_mesh_writer.h"
#include "world/lensflare.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "world/neolight.h"
#include "world/particle_generator.h"
#include "visual/visual_rep.h"
#include "visual/vr_pmesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Handed to level_fixture. The four bracketed extensions have one backslash entry apiece, and the
// tests write files by their path from there, such as "lv\\hero.ent" or plain "flare.ent".
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n";

// A skinned box of that many bones.
std::string skinned_mesh(const std::string& name, int bones)
{
  // Takes the stock box for its materials but drops its sections: one new section is filled with a
  // box reaching 0.5 from the centre on the three axes. A later test relies on the stock material
  // culling back faces.
  mesh_source m = box_mesh_source(name, 0.5f);
  m.sections.clear();
  m.sections.emplace_back();
  const float lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
  add_box(m.sections.back(), lo, hi, 0xFFFFFFFF, false, 0);
  // Identity matrices, so the bones add no offset of their own. What matters to the tests is the
  // count: with 3 bones the valid indices are 0, 1 and 2.
  for (int i = 0; i < bones; ++i)
    m.bones.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  return write_mesh_file({m});
}

// Gives a node a position relative to its parent. The node is taken by value, so the caller's own
// stays unplaced. The fourth row of the matrix holds the translation, and has_po marks the matrix
// as present.
node_source at(node_source n, float x, float y, float z)
{
  n.has_po = true;
  n.po[3] = {x, y, z};
  return n;
}

// Makes a node that rides a skeleton bone. The body brings a "chunkend" of its own, besides the
// one the node writer adds when it closes the node.
node_source bone_node(const std::string& name, int index, std::vector<node_source> children = {})
{
  node_source n{name};
  n.body = "bone " + std::to_string(index) + " chunkend";
  n.children = std::move(children);
  return n;
}

// Pelvis (bone 0) > Spine (bone 1, up 0.5) > Hat (plain, up 2); Weapon (plain) beside
// the pelvis with an animation id.
std::vector<node_source> hero_nodes()
{
  // With the root at y 1, as make places it, the spine ends up at 1 + 0.5 = 1.5 and the hat at 1.5
  // + 2 = 3.5. Several tests depend on these heights.
  node_source hat = at(node_source{"Hat"}, 0, 2, 0);
  node_source weapon{"weapon"};
  weapon.animid = "GUN_ANIM";
  return {bone_node("Pelvis", 0, {at(bone_node("Spine", 1, {hat}), 0, 0.5f, 0)}), weapon};
}

// Names the skinned mesh that the fixture's constructor writes, and asks for a capsule without
// giving its dimensions.
const char hero_body[] = "meshfile hero_mesh\ncollide capsule chunkend";

// Gives a test a two-room terrain, a skinned mesh of three bones and the animation ids, then
// helpers to write a conglomerate's files, make it and look at the result. The constructor does
// not write hero.ent, so a test has to call write_hero, or write a file itself, before make.
class conglomerate_test : public level_fixture
{
protected:
  conglomerate_test() : level_fixture(search_paths)
  {
    // The terrain's files go to disc before the terrain is constructed from them. It is asked for
    // by its .scn name although the file written is the .terx.
    disc.write("lv\\rooms.terx", two_room_terrain().items().as_text());
    disc.write("lv\\door.txtmesh", two_room_portal_mesh());
    world->set_the_terrain(std::make_unique<terrain>(stringx("lv\\rooms.scn")));
    disc.write("lv\\hero_mesh.gcmesh", skinned_mesh("hero_mesh", 3));
    anim_ids.init();
  }
  // A derived destructor's body runs before the base class is torn down, so the meshes are
  // released while level_fixture's members still exist.
  ~conglomerate_test() override { vrxReleaseAllMeshes(); }

  // Writes hero.ent with hero_body and these nodes, replacing an earlier one. An empty enx writes
  // no extension file, and does not remove one that an earlier call wrote.
  void write_hero(const std::vector<node_source>& nodes, const std::string& enx = "", const std::string& kind = "char")
  {
    disc.write("lv\\hero.ent", write_conglomerate_file("hero", kind, hero_body, nodes));
    if (!enx.empty())
      disc.write("lv\\hero.enx", enx);
  }

  // Makes an entity from the file and returns it as a conglomerate, or null with a recorded
  // failure if it is something else. It uses EXPECT because gtest's ASSERT macros need a function
  // returning void; callers therefore assert on the pointer before using it. The id becomes the
  // prefix of the member names, as in HERO_HAT.
  conglomerate* make(const char* id, std::string* reports = nullptr, const vector3d& where = {-2, 1, 0},
                     const char* file = "lv\\hero")
  {
    po p = po_identity_matrix;
    p.set_position(where);
    entity* e = nullptr;
    const std::string out = reports_of(
        [&] { e = maker.create_entity_or_subclass(stringx(file), entity_id(id), p, stringx(), 0, nullptr); });
    // Filled in before the check below, so the caller has the messages even when nothing was made.
    if (reports)
      *reports = out;
    EXPECT_TRUE(e && e->is_a_conglomerate()) << out;
    return e && e->is_a_conglomerate() ? static_cast<conglomerate*>(e) : nullptr;
  }

  region_node* node(const char* name) { return world->get_the_terrain()->find_region(stringx(name)); }
  // Compares pointers without following them, so it can also be asked about an entity that has
  // since been deleted.
  bool listed_in_world(const entity* e) const
  {
    const auto& all = world->get_entities();
    return std::find(all.begin(), all.end(), e) != all.end();
  }

  // Member names in member order, which is depth first: a node comes before its children, and
  // those before its next sibling.
  static std::vector<std::string> names(const conglomerate& c)
  {
    std::vector<std::string> out;
    for (const stringx& n : c.get_member_names())
      out.push_back(n.c_str());
    return out;
  }
};
} // namespace

// Loads the hero tree once and checks it from several sides: names, parent links, skeleton
// matrices, world list, light set, capsule and physics. The crate test that follows is its
// counterpart, with none of the optional parts.
TEST_F(conglomerate_test, a_character_file_builds_its_member_tree_on_the_skeleton)
{
  write_hero(hero_nodes());
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(reports.find("ERROR"), std::string::npos) << reports;
  EXPECT_EQ(hero->get_flavor(), CONGLOMERATE);
  EXPECT_EQ(names(*hero), (std::vector<std::string>{"PELVIS", "SPINE", "HAT", "WEAPON"}));
  // Runs parallel to the member names. SPINE holds 0 because PELVIS is member 0, HAT holds 1 for
  // SPINE, and the two top nodes hold no_parent.
  EXPECT_EQ(hero->get_parent_indices(),
            (std::vector<std::size_t>{conglomerate::no_parent, 0, 1, conglomerate::no_parent}));

  entity* pelvis = hero->get_member(stringx("PELVIS"));
  entity* spine = hero->get_member(stringx("SPINE"));
  entity* hat = hero->get_member(stringx("HAT"));
  entity* weapon = hero->get_member(stringx("WEAPON"));
  ASSERT_TRUE(pelvis && spine && hat && weapon);
  EXPECT_EQ(hero->get_member(stringx("Hat")), nullptr) << "names are matched in upper case";
  // A member's entity name is the conglomerate's id, an underscore and the node name, while
  // get_member takes the bare node name. That keeps the members of two conglomerates from one file
  // apart in the entity manager.
  EXPECT_STREQ(spine->get_name().c_str(), "HERO_SPINE");
  EXPECT_EQ(entity_manager::instance->find_entity(entity_id("HERO_HAT"), IGNORE_FLAVOR, false), hat);
  EXPECT_STREQ(hero->get_member_nodename(hat).c_str(), "HAT");
  EXPECT_TRUE(hero->has_member(weapon));
  EXPECT_FALSE(hero->has_member(hero));
  // "GUN_ANIM" on the weapon node resolves to an id of 0 or more; -1 stands for a node without
  // one.
  EXPECT_GE(weapon->get_anim_id(), 0);
  EXPECT_EQ(pelvis->get_anim_id(), -1);
  for (entity* m : hero->get_members())
    EXPECT_TRUE(m->is_conglom_member());

  // Bones live in the skeleton's matrices and stay out of the world's list.
  ASSERT_NE(hero->get_skeleton(), nullptr);
  ASSERT_EQ(hero->get_skeleton()->get_count(), 3);
  const po* bones = hero->get_skeleton()->get_transforms();
  // The addresses are compared, not the values: a bone member's absolute matrix is the skeleton's
  // own entry. Giving a bone a matrix of its own would fail here even if the numbers agreed.
  EXPECT_EQ(&pelvis->get_abs_po(), &bones[0]);
  EXPECT_EQ(&spine->get_abs_po(), &bones[1]);
  // Root height 1 plus the spine's 0.5. The hat, though not a bone, follows its bone parent to 1.5
  // + 2 = 3.5.
  EXPECT_FLOAT_EQ(bones[1].get_position().y, 1.5f);
  EXPECT_FLOAT_EQ(hat->get_abs_position().y, 3.5f);
  EXPECT_FALSE(listed_in_world(pelvis));
  EXPECT_FALSE(listed_in_world(spine));
  EXPECT_TRUE(listed_in_world(hat));
  EXPECT_TRUE(listed_in_world(weapon));
  EXPECT_TRUE(listed_in_world(hero));

  EXPECT_FLOAT_EQ(hero->get_radius(), 2.5f) << "the hat stands 2.5 above the root";

  // The skinned mesh's light set, which the members without one of their own share.
  ASSERT_NE(hero->get_own_light_set(), nullptr);
  EXPECT_EQ(hero->get_own_light_set()->get_mode(), 1);
  // The hat has no set of its own, so get_light_set hands back the conglomerate's while
  // get_own_light_set stays null.
  EXPECT_EQ(hat->get_light_set(), hero->get_own_light_set());
  EXPECT_EQ(hat->get_own_light_set(), nullptr);

  const auto* cap = dynamic_cast<const collision_capsule*>(hero->get_colgeom());
  ASSERT_NE(cap, nullptr);
  // hero_body gives the capsule no numbers, so these are the values it gets without them. The copy
  // and ai tests expect the same end height of 0.4.
  EXPECT_FLOAT_EQ(cap->get_capsule().base.y, -0.25f);
  EXPECT_FLOAT_EQ(cap->get_capsule().end.y, 0.4f);
  EXPECT_FLOAT_EQ(cap->get_capsule().radius, 0.5f);
  ASSERT_NE(hero->physical_ifc(), nullptr);
  EXPECT_TRUE(hero->physical_ifc()->is_flagged(physical_interface::ENABLED));
  EXPECT_TRUE(hero->physical_ifc()->is_flagged(physical_interface::GRAVITY));
  EXPECT_FALSE(hero->is_stationary());
}

// A "conglom" kind with an empty body: without a mesh, a bone or a collide entry there must be no
// skeleton, light set, collision geometry or physics. It also shows that a "switch" node becomes a
// switch entity listed in the world.
TEST_F(conglomerate_test, a_conglom_kind_without_bones_or_capsule_has_neither)
{
  node_source lever{"lever"};
  lever.kind = "switch";
  // Written directly, since write_hero would put in hero_body and with it a mesh and a capsule.
  disc.write("lv\\crate.ent", write_conglomerate_file("crate", "conglom", "", {node_source{"lid"}, lever}));
  conglomerate* crate = make("CRATE", nullptr, {-2, 1, 0}, "lv\\crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_EQ(crate->get_skeleton(), nullptr);
  EXPECT_EQ(crate->get_light_set(), nullptr);
  EXPECT_EQ(crate->get_colgeom(), nullptr);
  EXPECT_EQ(crate->physical_ifc(), nullptr);
  EXPECT_NE(crate->get_member(stringx("LID")), nullptr);
  entity* switch_member = crate->get_member_by_flavor(SWITCH);
  ASSERT_NE(switch_member, nullptr);
  EXPECT_EQ(switch_member, crate->get_member(stringx("LEVER")));
  EXPECT_TRUE(switch_member->is_a_switch());
  EXPECT_TRUE(listed_in_world(switch_member));
  // Asking for a flavor that no member has gives null.
  EXPECT_EQ(crate->get_member_by_flavor(SCANNER), nullptr);
}

// Each bad node is skipped with its child; the node after it still loads.
TEST_F(conglomerate_test, nodes_that_make_no_member_are_skipped_with_their_children)
{
  // One kind of node that yields no member, with the message expected for it.
  struct bad_case
  {
    const char* what;
    node_source node;
    const char* report;  // empty: nothing is reported
  };
  // Carries a child, so a reader that drops the node but still builds what lies below it would be
  // caught by the name list.
  node_source bad{"bad"};
  bad.children = {node_source{"badchild"}};
  // Copies the bad node, child included, and changes just its kind and body.
  const auto kind = [&](const char* k, const char* body) {
    node_source n = bad;
    n.kind = k;
    n.body = body;
    return n;
  };
  const bad_case cases[] = {
      {"unknown kind", kind("gizmo", "whatever 1 2 3"), "unexpected chunk 'gizmo' in conglomerate"},
      {"physical", kind("physical", "mass 2"), ""},
  };
  for (const bad_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // Overwrites hero.ent for the case at hand; the good node placed last shows that reading
    // resumed after the bad one's end.
    write_hero({c.node, node_source{"after"}});
    std::string reports;
    // The first three letters of the case name tell the ids apart: HERO_unk and HERO_phy.
    conglomerate* hero = make(("HERO_" + std::string(c.what).substr(0, 3)).c_str(), &reports);
    ASSERT_NE(hero, nullptr);
    // Neither BAD nor BADCHILD may appear.
    EXPECT_EQ(names(*hero), std::vector<std::string>{"AFTER"});
    if (*c.report)
      EXPECT_NE(reports.find(c.report), std::string::npos) << reports;
    else
      EXPECT_EQ(reports.find("ERROR"), std::string::npos) << reports;
    // The next placement of the file must read it again.
    world->destroy_entity(hero);
  }
}

namespace
{
// A section as a node body: the node writer closes it with its own "chunkend".
std::string without_end(std::string section)
{
  // Cuts the last nine characters without looking at them, so the section has to end in exactly
  // "chunkend" and a newline. With the second "chunkend" left in, a node body would close too
  // early.
  const std::string end = "chunkend\n";
  return section.substr(0, section.size() - end.size());
}

// Makes a node of any kind with the given body. It sets no position; wrap the result in at() to
// place it.
node_source kind_node(const char* name, const char* kind, std::string body, std::vector<node_source> children = {})
{
  node_source n{name};
  n.kind = kind;
  n.body = std::move(body);
  n.children = std::move(children);
  return n;
}
} // namespace

// A lamp on the hat with a glow, a flare and a flare from its own file beside it.
TEST_F(conglomerate_test, light_members_are_built_by_the_world_and_copied_as_the_kinds_say)
{
  light_section_source lamp;
  lamp.type = 0;
  lamp.cutoff = 3.0f;
  neolight_section_source glow;
  glow.type = "point";
  lensflare_section_source flare;
  flare.nearrange = 1.0f;
  flare.farrange = 5.0f;
  // A far range of 9 here against 5 in the inline flare shows which of the two sources a lens
  // flare was read from.
  disc.write("flare.ent", "nearrange 2\nfarrange 9\nchunkend\n");
  node_source hat = at(node_source{"Hat"}, 0, 2, 0);
  hat.children = {at(kind_node("Lamp", "light", light_section(lamp)), 0, 1, 0)};
  // The neolight and lens flare sections lose their closing "chunkend", as the node writer adds
  // it. The lamp's light_section text above goes in as it is.
  write_hero({hat, kind_node("Glow", "neolight", without_end(neolight_section(glow))),
              kind_node("Flare", "lensflare", without_end(lensflare_section(flare)), {node_source{"Under"}}),
              kind_node("Fileflare", "lffile", "flare"), node_source{"after"}});
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  // Stricter than the search for "ERROR" in other tests: nothing at all may be reported.
  EXPECT_EQ(reports, "");
  EXPECT_EQ(names(*hero), (std::vector<std::string>{"HAT", "LAMP", "GLOW", "FLARE", "UNDER", "FILEFLARE", "AFTER"}));

  auto* light = dynamic_cast<light_source*>(hero->get_member(stringx("LAMP")));
  ASSERT_NE(light, nullptr);
  EXPECT_STREQ(light->get_name().c_str(), "HERO_LAMP");
  EXPECT_FLOAT_EQ(light->get_cutoff_range(), 3.0f);
  // Root 1, hat 2 and lamp 1 add up to 4.
  EXPECT_FLOAT_EQ(light->get_abs_position().y, 4.0f) << "the lamp hangs from the hat";
  // LAMP is member 1 and its parent HAT is member 0.
  EXPECT_EQ(hero->get_parent_indices()[1], 0u);
  EXPECT_EQ(hero->get_member_by_flavor(NEOLIGHT), hero->get_member(stringx("GLOW")));
  auto* own_flare = dynamic_cast<lensflare*>(hero->get_member(stringx("FLARE")));
  auto* file_flare = dynamic_cast<lensflare*>(hero->get_member(stringx("FILEFLARE")));
  ASSERT_TRUE(own_flare && file_flare);
  EXPECT_FLOAT_EQ(own_flare->get_far_range(), 5.0f);
  EXPECT_FLOAT_EQ(file_flare->get_far_range(), 9.0f);
  // A node below a lens flare hangs from the flare itself, not from the conglomerate.
  EXPECT_EQ(hero->get_member(stringx("UNDER"))->link_ifc()->get_parent(), own_flare);
  for (const char* name : {"LAMP", "GLOW", "FLARE", "FILEFLARE"})
  {
    EXPECT_TRUE(listed_in_world(hero->get_member(stringx(name)))) << name;
    EXPECT_TRUE(hero->get_member(stringx(name))->is_conglom_member()) << name;
  }

  // Copies of lights go to the world; neolights and lens flares stay the conglomerate's.
  conglomerate* copy = make("COPY", nullptr, {-3, 1, 0});
  ASSERT_NE(copy, nullptr);
  auto* copy_light = dynamic_cast<light_source*>(copy->get_member(stringx("LAMP")));
  ASSERT_NE(copy_light, nullptr);
  EXPECT_NE(copy_light, light);
  EXPECT_FLOAT_EQ(copy_light->get_cutoff_range(), 3.0f);
  // The nodes between the root and the lamp move it along y alone, so its x is that of the copy's
  // root, -3.
  EXPECT_FLOAT_EQ(copy_light->get_abs_position().x, -3.0f);
  EXPECT_TRUE(listed_in_world(copy_light));
  ASSERT_NE(copy->get_member(stringx("GLOW")), nullptr);
  EXPECT_EQ(copy->get_member(stringx("GLOW"))->get_flavor(), NEOLIGHT);
  // In the original this same member is listed in the world; in a copy it is not, and neither is
  // the flare. The copied light above is listed in both cases.
  EXPECT_FALSE(listed_in_world(copy->get_member(stringx("GLOW"))));
  EXPECT_FALSE(listed_in_world(copy->get_member(stringx("FLARE"))));
  world->destroy_entity(copy);
  world->destroy_entity(hero);
}

// Sparks on the hat with an ember below them; smoke whose body has a stray item.
TEST_F(conglomerate_test, particle_members_are_built_linked_and_copied_with_their_shared_file)
{
  // Must be on disc before make, as the two particle nodes name it in their bodies.
  disc.write("lv\\sparks.ent", write_particle_file(particle_source{}));
  node_source hat = at(node_source{"Hat"}, 0, 2, 0);
  hat.children = {at(kind_node("Spark", "partsys", "\"lv\\sparks\"", {node_source{"Ember"}}), 0, 1, 0)};
  // The extra "rate 5" has to be reported without costing anything else: SMOKE is still built and
  // the node after it still loads.
  write_hero({hat, kind_node("Smoke", "partsys", "\"lv\\sparks\"\nrate 5"), node_source{"after"}});
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(reports.find("lv\\hero.ent: unexpected chunk 'rate' in particle_system node"), std::string::npos)
      << reports;
  EXPECT_EQ(names(*hero), (std::vector<std::string>{"HAT", "SPARK", "EMBER", "SMOKE", "AFTER"}));

  auto* spark = dynamic_cast<particle_generator*>(hero->get_member(stringx("SPARK")));
  ASSERT_NE(spark, nullptr);
  EXPECT_STREQ(spark->get_name().c_str(), "HERO_SPARK");
  // The node names the file without an extension; the generator's data records it with .ent.
  EXPECT_STREQ(spark->get_info().file_name.c_str(), "lv\\sparks.ent");
  EXPECT_TRUE(spark->get_flag(EFLAG_MAY_MOVE));
  EXPECT_FLOAT_EQ(spark->get_abs_position().y, 4.0f) << "the sparks hang from the hat";
  EXPECT_EQ(hero->get_member(stringx("EMBER"))->link_ifc()->get_parent(), spark);
  for (const char* name : {"SPARK", "SMOKE"})
  {
    ASSERT_NE(dynamic_cast<particle_generator*>(hero->get_member(stringx(name))), nullptr) << name;
    EXPECT_TRUE(listed_in_world(hero->get_member(stringx(name)))) << name;
    EXPECT_TRUE(hero->get_member(stringx(name))->is_conglom_member()) << name;
  }

  conglomerate* copy = make("COPY", nullptr, {-3, 1, 0});
  ASSERT_NE(copy, nullptr);
  auto* copy_spark = dynamic_cast<particle_generator*>(copy->get_member(stringx("SPARK")));
  ASSERT_NE(copy_spark, nullptr);
  EXPECT_NE(copy_spark, spark);
  EXPECT_STREQ(copy_spark->get_name().c_str(), "COPY_SPARK");
  // Equal addresses, so changing this data through one generator would change it for the other as
  // well.
  EXPECT_EQ(&copy_spark->get_info(), &spark->get_info()) << "copies share the particle file's data";
  EXPECT_FLOAT_EQ(copy_spark->get_abs_position().x, -3.0f);
  EXPECT_EQ(copy->get_member(stringx("EMBER"))->link_ifc()->get_parent(), copy_spark);
  EXPECT_TRUE(listed_in_world(copy_spark));
  world->destroy_entity(copy);
  world->destroy_entity(hero);
}

// A web hanging from the hat with a knot below it.
TEST_F(conglomerate_test, polytube_members_are_built_by_the_world_and_read_their_entity_body)
{
  node_source hat = at(node_source{"Hat"}, 0, 2, 0);
  // The body is empty, so the tube radius of 0.025 checked below is what a polytube has when its
  // node says nothing.
  hat.children = {at(kind_node("Web", "polytube", "", {node_source{"Knot"}}), 0, 1, 0)};
  write_hero({hat, node_source{"after"}});
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(reports.find("ERROR"), std::string::npos) << reports;
  EXPECT_EQ(names(*hero), (std::vector<std::string>{"HAT", "WEB", "KNOT", "AFTER"}));
  auto* web = dynamic_cast<polytube*>(hero->get_member(stringx("WEB")));
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(hero->get_member_by_flavor(POLYTUBE), web);
  EXPECT_STREQ(web->get_name().c_str(), "HERO_WEB");
  EXPECT_FLOAT_EQ(web->get_tube_radius(), 0.025f);
  EXPECT_FLOAT_EQ(web->get_abs_position().y, 4.0f) << "the web hangs from the hat";
  EXPECT_EQ(hero->get_member(stringx("KNOT"))->link_ifc()->get_parent(), web);
  EXPECT_TRUE(web->is_conglom_member());
  EXPECT_TRUE(listed_in_world(web));
  world->destroy_entity(hero);
}

// Covers the two ways a scanner member gets its data, the .enx member block and parse_instance,
// and that a copy takes over both.
TEST_F(conglomerate_test, a_scanner_member_takes_its_offset_and_the_scanner_instance_data)
{
  write_hero({kind_node("Eye", "scanner", ""), node_source{"after"}},
             "members:\n"
             "member eye\nscanner_info:\nscan_offset 1 2 3\nchunkend\nchunkend\n"
             "member after\nscanner_info:\nscan_offset 4 5 6\nchunkend\nflags:\nhide\nchunkend\nchunkend\n"
             "chunkend\n");
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(reports.find("scanner_info: HERO_AFTER is not a scanner"), std::string::npos) << reports;
  EXPECT_TRUE(hero->get_member(stringx("AFTER"))->get_member_hidden()) << "the member's next chunk is still read";
  auto* eye = dynamic_cast<scanner*>(hero->get_member_by_flavor(SCANNER));
  ASSERT_NE(eye, nullptr);
  EXPECT_EQ(eye, hero->get_member(stringx("EYE")));
  EXPECT_TRUE(listed_in_world(eye));
  EXPECT_FLOAT_EQ(eye->get_scan_offset().y, 2.0f);

  disc.write("eye_data.ent", "max_len 7\nchunkend\n");
  chunk_file f;
  f.open(stringx("eye_data.ent"), 1);
  // The conglomerate hands the "scanner" chunk on to its scanner member. This file is not named by
  // hero.ent or hero.enx.
  EXPECT_TRUE(hero->parse_instance(stringx("scanner"), f));
  EXPECT_FLOAT_EQ(eye->get_max_len(), 7.0f);

  conglomerate* copy = make("COPY");
  ASSERT_NE(copy, nullptr);
  auto* copy_eye = dynamic_cast<scanner*>(copy->get_member(stringx("EYE")));
  ASSERT_NE(copy_eye, nullptr);
  EXPECT_NE(copy_eye, eye);
  EXPECT_TRUE(listed_in_world(copy_eye));
  EXPECT_FLOAT_EQ(copy_eye->get_scan_offset().z, 3.0f);
  // The value 7 came in through parse_instance and stands in none of the hero's own files, so the
  // copy was made from the living HERO and not by reading the files again.
  EXPECT_FLOAT_EQ(copy_eye->get_max_len(), 7.0f);
}

// A skinned conglomerate makes itself active; the maker leaves it so only for scrolling textures.
TEST_F(conglomerate_test, only_a_visual_rep_with_scrolling_textures_keeps_a_conglomerate_active)
{
  // First a mesh whose texture scrolls, then the same mesh standing still.
  for (const float scroll : {0.5f, 0.0f})
  {
    SCOPED_TRACE(scroll);
    text_mesh_source mesh = square_mesh({0, 0, 0}, 1);
    mesh.materials[0].u_scroll = scroll;
    // A different name per pass gives the second pass its own mesh and entity file, so it does not
    // reuse what the first one loaded.
    const std::string name = scroll != 0.0f ? "river" : "pond";
    disc.write("lv\\" + name + ".txtmesh", write_text_mesh(mesh));
    // The skinned hero_mesh is what makes the conglomerate active to begin with; the vrextern
    // entry adds the visual rep that decides whether it stays so.
    disc.write("lv\\" + name + ".ent", write_conglomerate_file(name, "conglom", "meshfile hero_mesh\nvrextern " + name + ".txtmesh chunkend",
                                                             {node_source{"bank"}}));
    std::string reports;
    conglomerate* c = make(name == "river" ? "RIVER" : "POND", &reports, {-2, 1, 0}, ("lv\\" + name).c_str());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->get_vrep(), nullptr) << reports;
    EXPECT_EQ(c->is_active(), scroll != 0.0f);
    world->destroy_entity(c);
  }
  // Done after both conglomerates are gone, so none is left holding a visual rep that is purged.
  purge_visual_reps();
}

// Bone 3 is the first index out of range for a skeleton of three, so this tests the exact limit.
// The member has to survive as an ordinary entity instead of being dropped.
TEST_F(conglomerate_test, a_bone_beyond_the_skeleton_is_reported_and_kept_as_a_plain_member)
{
  write_hero({bone_node("Tail", 3), bone_node("Pelvis", 0)});
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(reports.find("node TAIL names bone 3 but the skeleton has 3"), std::string::npos) << reports;
  entity* tail = hero->get_member(stringx("TAIL"));
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->get_bone_idx(), -1);
  // Bones stay out of the world's list, so being listed is a sign that TAIL is treated as a plain
  // member.
  EXPECT_TRUE(listed_in_world(tail));
  EXPECT_NE(&tail->get_abs_po(), &hero->get_skeleton()->get_transforms()[0]);
}

// Joins two errors in one file: nodes nested past max_node_depth, and a loose item "stray" with a
// valid node behind it. Both are reported and the rest still loads.
TEST_F(conglomerate_test, items_other_than_nodes_and_nesting_too_deep_are_reported)
{
  disc.write("lv\\hero.ent", write_conglomerate_file("hero", "char", hero_body,
                                                     {nested_nodes(conglomerate::max_node_depth + 2)},
                                                     "stray\nnode last\nentity\nchunkend\nchunkend\n"));
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_NE(reports.find("unexpected chunk 'stray' in conglomerate"), std::string::npos) << reports;
  EXPECT_NE(reports.find("is nested deeper than"), std::string::npos) << reports;
  // One of these members is LAST, so max_node_depth nodes of the nest were kept and the deeper
  // ones dropped.
  EXPECT_EQ(hero->get_members().size(), static_cast<std::size_t>(conglomerate::max_node_depth) + 1);
  EXPECT_NE(hero->get_member(stringx("LAST")), nullptr);
}

// Checks that parent indices are wide enough for big conglomerates. The members are root at 0, c0
// to c258 at 1 to 259, and leaf at 260, which makes 261.
TEST_F(conglomerate_test, parents_beyond_two_hundred_and_fifty_four_members_are_kept_and_copied)
{
  node_source root{"root"};
  for (int i = 0; i < 259; ++i)
    root.children.push_back(node_source{"c" + std::to_string(i)});
  // The leaf hangs from the last child, so its parent index is 259. Kept in eight bits that would
  // become 259 - 256 = 3 and link the leaf to c2.
  root.children.back().children.push_back(node_source{"leaf"});
  write_hero({root});
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(hero->get_members().size(), 261u);
  EXPECT_EQ(hero->get_parent_indices().back(), 259u);
  conglomerate* copy = make("COPY");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->get_members().size(), 261u);
  // The copy's links are checked as real entity parents inside the copy itself, at the high end
  // and at the low end.
  EXPECT_EQ(copy->get_members().back()->link_ifc()->get_parent(), copy->get_members()[259]);
  EXPECT_EQ(copy->get_members()[1]->link_ifc()->get_parent(), copy->get_members()[0]);
}

// Runs an extension file that mixes good and bad entries. The bad ones are reported and the
// entries after them still take effect.
TEST_F(conglomerate_test, the_extension_file_acts_on_named_members_and_the_whole)
{
  // "hAt" and "BEAMABLE" show that the extension file matches names and labels whatever their
  // case, unlike get_member. The block for "nobody" stands before the weapon's and "wobbly"
  // between two good labels, so a reader that gave up at an error would miss what follows.
  write_hero(hero_nodes(), "members:\n"
                           "member hAt\nflags:\nhide\nBEAMABLE\nhires_shadow\nchunkend\nchunkend\n"
                           "member nobody\nflags:\nhide\nchunkend\nchunkend\n"
                           "member weapon\nflags:\ncamera_collision\nscanable\nchunkend\nchunkend\n"
                           "chunkend\n"
                           "flags:\nhires_shadow\nwobbly\nremove_backface_cull\nchunkend\n");
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  entity* hat = hero->get_member(stringx("HAT"));
  entity* weapon = hero->get_member(stringx("WEAPON"));
  EXPECT_TRUE(hat->get_member_hidden());
  EXPECT_FALSE(hat->is_visible());
  EXPECT_TRUE(hat->get_ext_flag(EXFLAG_BEAMABLE));
  EXPECT_TRUE(hat->get_flag(EFLAG_CAST_SHADOW));
  EXPECT_TRUE(hero->get_flag(EFLAG_CAST_SHADOW));
  // The weapon has no mesh, so the label is refused and the flag stays clear.
  EXPECT_FALSE(weapon->get_ext_flag(EXFLAG_SCANNABLE));
  const vrxMesh* mesh = hero->get_mesh();
  ASSERT_TRUE(mesh && mesh->NSections > 0);
  // remove_backface_cull works on the mesh's material, so the flag has to be gone from the
  // section's material itself.
  EXPECT_EQ(vrxSectionMaterial(mesh, vrxMeshSections(mesh))->Flags & vrxMatBackfaceCull, 0u)
      << "the box mesh culled back faces";
  for (const char* expected :
       {"conglomerate HERO does not have a member NOBODY", "unknown label found in flags: 'wobbly'",
        "HERO_WEAPON: error reading lv\\hero.enx: cannot apply collision flags to an entity without a collision mesh",
        "HERO_WEAPON: entity must have mesh visrep to be set as SCANABLE"})
    EXPECT_NE(reports.find(expected), std::string::npos) << expected << "\n" << reports;
}

// Distinguishes a member's own hidden mark from the visibility that the conglomerate hands down.
// Showing the whole must not reveal a hidden member, and a copy must inherit the mark.
TEST_F(conglomerate_test, hidden_members_stay_hidden_across_shows_and_copies)
{
  write_hero(hero_nodes(), "members:\nmember hat\nflags:\nhide\nchunkend\nchunkend\nchunkend\n");
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  entity* hat = hero->get_member(stringx("HAT"));
  entity* weapon = hero->get_member(stringx("WEAPON"));
  // An off and on cycle makes a real change both times: the weapon follows it, and the hat stays
  // hidden.
  hero->set_visible(false);
  EXPECT_FALSE(weapon->is_visible());
  hero->set_visible(true);
  EXPECT_TRUE(weapon->is_visible());
  EXPECT_FALSE(hat->is_visible());
  // The hat is shown by a direct call. The hero is visible already, so the next call changes
  // nothing and does not hide the hat again.
  hat->set_visible(true);
  hero->set_visible(true);
  EXPECT_TRUE(hat->is_visible()) << "an unchanged visibility leaves hidden members alone";
  hero->set_visible(false);
  EXPECT_FALSE(hero->is_visible());
  EXPECT_FALSE(hat->is_visible());
  EXPECT_TRUE(hero->get_member(stringx("PELVIS"))->is_visible()) << "bones are neither shown nor hidden";
  EXPECT_TRUE(hero->is_still_visible()) << "through its bones";

  conglomerate* copy = make("COPY", nullptr, {-3, 1, 0});
  ASSERT_NE(copy, nullptr);
  entity* copy_hat = copy->get_member(stringx("HAT"));
  ASSERT_NE(copy_hat, nullptr);
  EXPECT_NE(copy_hat, hat);
  EXPECT_STREQ(copy_hat->get_name().c_str(), "COPY_HAT");
  EXPECT_TRUE(copy_hat->get_member_hidden());
  EXPECT_FALSE(copy_hat->is_visible());
  // HERO and its weapon are hidden at this point, yet the copy's weapon is visible: a copy takes
  // the hidden mark but not the momentary visibility.
  EXPECT_TRUE(copy->get_member(stringx("WEAPON"))->is_visible());
  EXPECT_EQ(names(*copy), names(*hero));
  for (std::size_t i = 0; i < copy->get_members().size(); ++i)
    EXPECT_FLOAT_EQ(copy->get_members()[i]->get_rel_po().get_position().y,
                    hero->get_members()[i]->get_rel_po().get_position().y);
  ASSERT_NE(copy->get_skeleton(), nullptr);
  // A copied bone must point into the copy's own skeleton; pointing into HERO's would leave it
  // moving with the original.
  EXPECT_EQ(&copy->get_member(stringx("SPINE"))->get_abs_po(), &copy->get_skeleton()->get_transforms()[1]);
  EXPECT_FLOAT_EQ(copy->get_member(stringx("HAT"))->get_abs_position().x, -3.0f);
  const auto* cap = dynamic_cast<const collision_capsule*>(copy->get_colgeom());
  ASSERT_NE(cap, nullptr);
  EXPECT_FLOAT_EQ(cap->get_capsule().end.y, 0.4f);
  EXPECT_FLOAT_EQ(copy->get_radius(), 2.5f);
  ASSERT_NE(copy->get_own_light_set(), nullptr);
  EXPECT_NE(copy->get_own_light_set(), hero->get_own_light_set());
  EXPECT_EQ(copy->get_own_light_set()->get_mode(), 1);
}

// Follows region membership from both ends, the set kept by an entity and the list kept by a
// region, which have to agree through forcing, releasing and parking.
TEST_F(conglomerate_test, forced_regions_reach_non_bone_members_and_null_parks_everything)
{
  write_hero(hero_nodes());
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  entity* hat = hero->get_member(stringx("HAT"));
  entity* pelvis = hero->get_member(stringx("PELVIS"));
  hero->force_region(node("east"));
  // Forced twice on purpose: the count below has to stay at 1.
  hero->force_region(node("east"));
  region* east = *node("east")->get_data();
  EXPECT_EQ(std::count(east->get_entities().begin(), east->get_entities().end(), hero), 1);
  EXPECT_EQ(hero->get_regions(), std::set<region_node*>{node("east")});
  EXPECT_EQ(hat->get_regions(), std::set<region_node*>{node("east")});
  EXPECT_TRUE(hat->are_regions_forced());
  EXPECT_FALSE(pelvis->are_regions_forced());

  // Regions are still forced here, so the hero stays in east, and the pelvis, which was not forced
  // itself, picks that region up during the update.
  hero->compute_sector(*world->get_the_terrain(), false);
  EXPECT_EQ(pelvis->get_region(), node("east")) << "a bone takes its parent's region";

  hero->unforce_regions();
  EXPECT_FALSE(hat->are_regions_forced());
  EXPECT_FALSE(hero->are_regions_forced());
  // Releasing leaves the members in no region until the next compute_sector, which then finds one
  // from the position.
  EXPECT_TRUE(hat->get_regions().empty());
  entity_set_abs_position(hero, {-2.5f, 1, 0});
  hero->compute_sector(*world->get_the_terrain(), false);
  EXPECT_EQ(hero->get_region(), node("west"));
  EXPECT_EQ(hat->get_region(), node("west"));

  // Forcing no region parks the conglomerate and its members outside every region.
  hero->force_region(nullptr);
  region* west = *node("west")->get_data();
  EXPECT_TRUE(hero->get_regions().empty());
  EXPECT_TRUE(hat->get_regions().empty());
  EXPECT_EQ(std::count(west->get_entities().begin(), west->get_entities().end(), hat), 0);
  EXPECT_EQ(std::count(west->get_entities().begin(), west->get_entities().end(), hero), 0);
}

// The flag and age setters reach bones and plain members alike, while the render color skips
// bones.
TEST_F(conglomerate_test, recursive_setters_reach_the_members_they_name)
{
  write_hero(hero_nodes());
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  entity* hat = hero->get_member(stringx("HAT"));
  entity* pelvis = hero->get_member(stringx("PELVIS"));
  hero->set_flag_recursive(EFLAG_STICKY, true);
  hero->set_ext_flag_recursive(EXFLAG_COVER, true);
  hero->set_recursive_age(4.5f);
  // The cast gives the list elements one common type, which the braced list needs for its type to
  // be deduced.
  for (entity* e : {static_cast<entity*>(hero), hat, pelvis})
  {
    EXPECT_TRUE(e->get_flag(EFLAG_STICKY));
    EXPECT_TRUE(e->get_ext_flag(EXFLAG_COVER));
    EXPECT_FLOAT_EQ(e->get_frame_info().age, 4.5f);
  }
  hero->set_render_color(color32{1, 2, 3, 4});
  ASSERT_NE(hat->get_render_settings(), nullptr);
  EXPECT_EQ(hat->get_render_settings()->color.r, 1);
  EXPECT_EQ(hat->get_render_settings()->color.a, 4);
  EXPECT_EQ(pelvis->get_render_settings(), nullptr) << "bones are not tinted";
  EXPECT_EQ(hero->get_mesh_ifl_frame(), 0) << "a skinned conglomerate starts locked on frame 0";
  hero->ifl_play();
  // Here -1 means that no frame is locked and the animation runs; 0 or more is the locked frame.
  EXPECT_EQ(hero->get_mesh_ifl_frame(), -1);
  hero->ifl_lock(2);
  EXPECT_EQ(hero->get_mesh_ifl_frame(), 2);
}

namespace
{
// A mesh whose texture animation runs the given number of frames (negative: its
// materials disagree).
struct animated_mesh : vr_pmesh
{
  explicit animated_mesh(int frames) : frames(frames) {}
  // The frame arithmetic in the test below rests on this length: 8 frames wrap at 8, and a
  // negative length cannot be locked.
  int get_anim_length() const override { return frames; }
  int frames;
};
} // namespace

// Uses two made-up meshes, one with a clean 8-frame animation on the hat and one with no common
// length on the weapon, to follow lock, pause and play as they pass from the conglomerate to its
// members.
TEST_F(conglomerate_test, texture_frames_of_visual_reps_lock_pause_and_resume_through_the_members)
{
  write_hero(hero_nodes());
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  // Put into the bank under the bare name, so change_visrep finds "anim8.txtmesh" there with no
  // such file on disc.
  vr_pmesh_bank.insert_new_object(new animated_mesh(8), stringx("anim8"));
  vr_pmesh_bank.insert_new_object(new animated_mesh(-1), stringx("mixed"));
  entity* hat = hero->get_member(stringx("HAT"));
  entity* weapon = hero->get_member(stringx("WEAPON"));
  hat->change_visrep(stringx("anim8.txtmesh"));
  weapon->change_visrep(stringx("mixed.txtmesh"));
  ASSERT_NE(hat->get_vrep(), nullptr);
  // Read before the pause and added to the expected frames, so the test does not assume that the
  // frame offset starts at zero.
  const int boost = hat->get_frame_info().boost;

  hero->set_recursive_age(1.0f);
  std::string reports = reports_of([&] { hero->ifl_pause(); });
  // An age of 1 second is 30 frames. With a boost of 0 the pause locks frame 30 % 8 = 6.
  EXPECT_EQ(hat->get_frame_info().get_ifl_frame_locked(), (30 + boost) % 8);
  EXPECT_EQ(weapon->get_frame_info().get_ifl_frame_locked(), -1);
  EXPECT_NE(reports.find("The animation length of each material should be the same."), std::string::npos)
      << reports;

  // The clock moves on while the animation is paused. Without a correction, an age of 2 would give
  // 60 % 8 = 4 for a boost of 0, but play has to continue from 6, so it must make up for the
  // paused time.
  hero->set_recursive_age(2.0f);
  hero->ifl_play();
  EXPECT_EQ(hat->get_frame_info().get_ifl_frame_locked(), -1);
  EXPECT_EQ(hat->get_frame_info().time_to_frame(8), (30 + boost) % 8) << "it resumes on the frame it paused on";

  // Frames 0 to 7 exist, so 8 is ignored and 7, the last one, is accepted.
  hero->ifl_lock(8);
  EXPECT_EQ(hat->get_frame_info().get_ifl_frame_locked(), -1) << "past the animation";
  hero->ifl_lock(7);
  EXPECT_EQ(hat->get_frame_info().get_ifl_frame_locked(), 7);
  hat->ifl_pause();
  EXPECT_EQ(hat->get_frame_info().get_ifl_frame_locked(), 7) << "a locked frame stays";
  EXPECT_EQ(hero->get_mesh_ifl_frame(), 7) << "the skinned mesh without a visual rep takes any frame";
  // The members using the two meshes go first, and the bank that holds those meshes is emptied
  // afterwards.
  world->destroy_entity(hero);
  vr_pmesh_bank.purge();
}

TEST_F(conglomerate_test, motion_blur_reaches_every_member_but_not_the_whole)
{
  write_hero(hero_nodes());
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  // The four arguments differ, so a mix-up would show: 2, 4 and 0.25 arrive at the members as
  // value, count and interval.
  hero->activate_motion_blur(9, 2, 4, 0.25f);
  EXPECT_FALSE(hero->is_motion_blurred());
  // Includes the bones, which the render color, for one, leaves out.
  for (entity* m : hero->get_members())
  {
    ASSERT_TRUE(m->is_motion_blurred()) << m->get_name().c_str();
    EXPECT_EQ(m->get_motion_blur()->value, 2) << "the first value is not passed on";
    EXPECT_EQ(m->get_motion_blur()->count, 4);
    EXPECT_FLOAT_EQ(m->get_motion_blur()->interval, 0.25f);
  }
  hero->deactivate_motion_blur();
  for (entity* m : hero->get_members())
  {
    EXPECT_FALSE(m->is_motion_blurred()) << m->get_name().c_str();
    EXPECT_EQ(m->get_motion_blur(), nullptr);
  }
}

// A pooled conglomerate's plain members live in pools of their own. Release must free and detach
// them, and the next acquire must bring the same ones back, linked and placed as in the template.
TEST_F(conglomerate_test, pooled_conglomerates_move_their_members_through_their_pools)
{
  write_hero(hero_nodes());
  entity* first = maker.acquire_entity(stringx("lv\\hero"), 0);
  ASSERT_TRUE(first && first->is_a_conglomerate());
  auto* hero = static_cast<conglomerate*>(first);
  entity* hat = hero->get_member(stringx("HAT"));
  ASSERT_NE(hat->get_owning_pool(), nullptr) << "non-bone members get pools of their own";
  // Bones have no pool and stay with their conglomerate.
  EXPECT_EQ(hero->get_member(stringx("PELVIS"))->get_owning_pool(), nullptr);

  auto* second = static_cast<conglomerate*>(maker.acquire_entity(stringx("lv\\hero"), 0));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, hero);
  EXPECT_EQ(second->get_member(stringx("HAT"))->get_owning_pool(), hat->get_owning_pool());
  // One hat from each of the two conglomerates, in the same pool.
  EXPECT_EQ(hat->get_owning_pool()->get_entities().size(), 2u);

  entity* second_hat = second->get_member(stringx("HAT"));
  // Spoils the hat's offset before the release; otherwise the height of 2 checked at the end would
  // prove nothing about it being restored.
  second_hat->set_rel_po(po_identity_matrix);
  maker.release_entity(second);
  EXPECT_TRUE(second_hat->get_ext_flag(EXFLAG_POOL_FREE));
  EXPECT_FALSE(second_hat->is_visible());
  EXPECT_TRUE(second_hat->get_regions().empty());
  EXPECT_FALSE(second_hat->has_parent());
  EXPECT_FALSE(hat->get_ext_flag(EXFLAG_POOL_FREE)) << "the other conglomerate's members stay in use";

  // The freed conglomerate is handed out again instead of a new one being made.
  EXPECT_EQ(maker.acquire_entity(stringx("lv\\hero"), 0), second);
  entity* back = second->get_member(stringx("HAT"));
  EXPECT_EQ(back, second_hat);
  EXPECT_FALSE(back->get_ext_flag(EXFLAG_POOL_FREE));
  // The release cut the parent link, so the acquire has to tie the hat to the spine again.
  EXPECT_EQ(back->link_ifc()->get_parent(), second->get_member(stringx("SPINE")));
  EXPECT_FLOAT_EQ(back->get_rel_po().get_position().y, 2.0f) << "the template's transform comes back";
}

// The level drops its pools before its world: a scanner riding a bone is listed by the
// world and must leave that list when its pooled conglomerate is deleted.
TEST_F(conglomerate_test, pools_dropped_before_the_world_take_their_bone_members_out_of_it)
{
  // The scanner names bone 1, a valid index in the three-bone skeleton, which makes it a bone
  // member that the world lists too.
  write_hero({bone_node("Pelvis", 0, {kind_node("Eye", "scanner", "bone 1 chunkend")})});
  entity* first = maker.acquire_entity(stringx("lv\\hero"), 0);
  ASSERT_TRUE(first && first->is_a_conglomerate());
  const entity* eye = static_cast<conglomerate*>(first)->get_member(stringx("EYE"));
  ASSERT_NE(eye, nullptr);
  ASSERT_GE(eye->get_bone_idx(), 0);
  ASSERT_TRUE(listed_in_world(eye));
  // The eye may be deleted by this call, so the pointer is used afterwards for comparison alone.
  maker.purge_entity_cache();
  EXPECT_FALSE(listed_in_world(eye));
}

// Has an original and a copy alive when the world goes. The copy's hat is the one looked up, so
// members of copies have to leave the entity manager as well.
TEST_F(conglomerate_test, a_world_that_goes_away_takes_its_conglomerates_and_their_members)
{
  write_hero(hero_nodes());
  ASSERT_NE(make("HERO"), nullptr);
  ASSERT_NE(make("COPY"), nullptr);
  // The game clears the world pointer before it deletes the world.
  g_world_ptr = nullptr;
  world.reset();
  EXPECT_EQ(entity_manager::instance->find_entity(entity_id("COPY_HAT"), IGNORE_FLAVOR, false), nullptr);
}

// The .enx changes the capsule to fixed values at load time. The test then switches the mode on
// the original and on a copy to see the capsule follow.
TEST_F(conglomerate_test, the_ai_section_alters_the_capsule_and_copies_take_its_nodes)
{
  write_hero(hero_nodes(), "ai:\ncapsule_alter:\nstatic_end 0 0.9 0\nstatic_radius 0.3\ndyn_base:\nhat 1\nchunkend\n"
                           "static_mode\nchunkend\nchunkend\n");
  conglomerate* hero = make("HERO");
  ASSERT_NE(hero, nullptr);
  ASSERT_TRUE(hero->ai_ifc() && hero->ai_ifc()->get_capsule_alter());
  // Fetched once and read again after the mode change, so the capsule must be altered in place and
  // not replaced by a new object.
  const auto* cap = static_cast<const collision_capsule*>(hero->get_colgeom());
  EXPECT_FLOAT_EQ(cap->get_capsule().end.y, 0.9f);
  EXPECT_FLOAT_EQ(cap->get_capsule().radius, 0.3f);
  hero->ai_ifc()->get_capsule_alter()->set_mode(capsule_alter_sys::DISABLED);
  EXPECT_FLOAT_EQ(cap->get_capsule().end.y, 0.4f) << "the capsule it was made with";

  conglomerate* copy = make("COPY");
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->ai_ifc() && copy->ai_ifc()->get_capsule_alter());
  capsule_alter_sys* alter = copy->ai_ifc()->get_capsule_alter();
  alter->set_mode(capsule_alter_sys::DYNAMIC_AVERAGE);
  const auto* copy_cap = static_cast<const collision_capsule*>(copy->get_colgeom());
  // Capsule points are relative to the conglomerate's root: the hat is 3.5 up in the world and the
  // root 1, which leaves 2.5.
  EXPECT_NEAR(copy_cap->get_capsule().base.y, 2.5f, 1e-4f) << "the copy's own hat, 2.5 above its root";
}

// Two boxes in one trigger node: the second must replace the first completely, leaving none of its
// planes behind.
TEST_F(conglomerate_test, a_trigger_node_takes_its_last_box)
{
  node_source zone{"zone"};
  zone.kind = "trigger";
  zone.has_po = true;
  zone.po[3] = {1, 0, 0};
  // The first box has six planes of four numbers, the sides of a cube from -1 to 1; the second has
  // a bbox but no planes. A minimum of -5 with a first plane of 0 thus shows that the earlier box
  // was cleared and not merged.
  zone.body = std::string(convex_box_tag) +
              "\nplanes 1 0 0 1 -1 0 0 1 0 1 0 1 0 -1 0 1 0 0 1 1 0 0 -1 1\nbbox -1 -1 -1 1 1 1\nchunkend\n" +
              convex_box_tag + "\nbbox -5 -5 -5 5 5 5\nchunkend";
  zone.children = {node_source{"inside"}};
  write_hero({zone, node_source{"after"}});
  std::string reports;
  conglomerate* hero = make("HERO", &reports);
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(reports.find("ERROR"), std::string::npos) << reports;
  EXPECT_EQ(names(*hero), (std::vector<std::string>{"ZONE", "INSIDE", "AFTER"}));
  entity* box = hero->get_member(stringx("ZONE"));
  ASSERT_TRUE(box && box->box_trigger_ifc());
  EXPECT_EQ(box->get_flavor(), BOX_TRIGGER);
  EXPECT_FLOAT_EQ(box->box_trigger_ifc()->box_min.x, -5.0f);
  EXPECT_FLOAT_EQ(box->box_trigger_ifc()->planes[0].x, 0.0f) << "the second box has no planes of its own";
  EXPECT_FLOAT_EQ(box->get_abs_position().x, -1.0f) << "placed at its node, 1 along from the root at -2";
}

// Under its turned conglomerate, the scanner member aims at the world point of its scene
// block in the world's frames and finds the hero standing there; a bad offset is refused.
TEST_F(conglomerate_test, a_scanner_member_aims_in_the_world_and_finds_the_hero_in_the_frames)
{
  // 1e39 is above the largest float, about 3.4e38, so it cannot be read as a finite number. The
  // valid offset after it must still be accepted.
  write_hero({kind_node("Eye", "scanner", "")},
             "members:\nmember eye\nscanner_info:\nscan_offset 0 1e39 0\nscan_offset 0 0.25 0\nchunkend\nchunkend\n"
             "chunkend\n");
  std::string reports;
  conglomerate* body = make("HERO", &reports);
  ASSERT_NE(body, nullptr);
  EXPECT_NE(reports.find("hero.enx: scanner HERO_EYE: scan_offset must be a finite number"), std::string::npos)
      << reports;
  auto* eye = dynamic_cast<scanner*>(body->get_member(stringx("EYE")));
  ASSERT_NE(eye, nullptr);
  EXPECT_FLOAT_EQ(eye->get_scan_offset().y, 0.25f);
  po turned;
  turned.set_rotate_y(1.2f);
  turned.set_position(body->get_abs_position());
  // Turned before the scanner data is read, so the look-at point has to be taken in world space
  // and not in the conglomerate's turned frame.
  body->set_rel_po(turned);

  disc.write("eye_data.ent", "lookat -2 1 3\naperture 20\nsweep 90\nspeed 45\nchunkend\n");
  chunk_file f;
  f.open(stringx("eye_data.ent"), 1);
  ASSERT_TRUE(body->parse_instance(stringx("scanner"), f));
  auto target = std::make_unique<entity>(entity_id("TARGET"), EFLAG_VISIBLE);
  po spot;
  // The same point as the scanner's lookat, so the target stands right where the scanner is aimed.
  spot.set_position({-2, 1, 3});
  target->set_rel_po(spot);
  // The world is given a plain pointer while the test keeps ownership of the target.
  world->set_hero(0, target.get());
  for (int i = 0; i < 3; ++i)
    world->frame_advance(1.0f / 60.0f);
  EXPECT_TRUE(eye->has_contact());
  EXPECT_EQ(eye->get_target(), target.get());
  EXPECT_TRUE(eye->signal_raised(scanner::ENTER));
  const vector3d facing = eye->get_abs_po().get_z_facing();
  EXPECT_NEAR(facing.z, 1.0f, 1e-3f) << "toward the look-at point, whatever the conglomerate's turn";
  // Clears the world's pointer before the target is destroyed at the end of the test.
  world->set_hero(0, nullptr);
}
