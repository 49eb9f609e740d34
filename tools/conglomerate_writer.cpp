/*
 * Writes entity files as nested text: write_conglomerate_file closes the entity's own body, then
 * has write_node recurse depth-first through the members, each node closed after its children.
 */
#include "tools/conglomerate_writer.h"

#include <sstream>

std::string write_node(const node_source& node)
{
  std::ostringstream out;
  out << "node " << node.name << "\n";
  if (!node.animid.empty())
    out << "animid " << node.animid << "\n";
  if (node.has_po)
  {
    out << "po";
    // The rows are written column by column: the x of the three axes and the translation first,
    // then the y values, then the z values.
    for (int coord = 0; coord < 3; ++coord)
      for (int row = 0; row < 4; ++row)
        out << " " << node.po[row][coord];
    out << "\n";
  }
  out << node.kind << "\n" << node.body;
  if (!node.body.empty() && node.body.back() != '\n')
    out << "\n";
  if (node.kind != "lffile")
    out << "chunkend\n";
  for (const node_source& child : node.children)
    out << write_node(child);
  out << "chunkend\n";
  return out.str();
}

std::string write_conglomerate_file(const std::string& name, const std::string& kind, const std::string& body,
                                    const std::vector<node_source>& nodes, const std::string& extra)
{
  std::ostringstream out;
  out << "NEWENT\nnode " << name << "\n" << kind << "\n" << body;
  if (!body.empty() && body.back() != '\n')
    out << "\n";
  out << "chunkend\n";
  for (const node_source& n : nodes)
    out << write_node(n);
  out << extra << "chunkend\n";
  return out.str();
}

node_source nested_nodes(int depth)
{
  node_source root{"n0"};
  node_source* at = &root;
  for (int i = 1; i < depth; ++i)
  {
    at->children.push_back(node_source{"n" + std::to_string(i)});
    // Each children vector gets one element only, so no later push_back moves the node at points
    // to.
    at = &at->children.back();
  }
  return root;
}
