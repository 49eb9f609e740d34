#pragma once

#include <array>
#include <string>
#include <vector>

// Writer of new-style entity files whose kind is a conglomerate ("conglom" or "char"):
// the conglomerate's own entity body, then its tree of member nodes.

struct node_source
{
  std::string name{};
  std::string animid{};  // empty leaves "animid" out
  // The relative transform as rows: x axis, y axis, z axis, translation; left out when
  // has_po is false.
  bool has_po = false;
  std::array<std::array<float, 3>, 4> po{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
  std::string kind = "entity";
  // The kind's body as text, without the "chunkend" the writer closes it with (an
  // "lffile" body, which has none, is written as it is).
  std::string body{};
  std::vector<node_source> children{};
};

// "node NAME [animid A] [po ...] KIND BODY chunkend CHILDREN chunkend".
std::string write_node(const node_source& node);
// "NEWENT" and the whole conglomerate: its node header of kind, its body (closed), its
// member nodes and the closing "chunkend". extra goes between the members and the end.
std::string write_conglomerate_file(const std::string& name, const std::string& kind, const std::string& body,
                                    const std::vector<node_source>& nodes, const std::string& extra = "");
// A chain of depth plain entity nodes, each the child of the one before.
node_source nested_nodes(int depth);
