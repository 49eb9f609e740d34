#pragma once

#include "core/pstring.h"
#include "core/stringx.h"

#include <memory>
#include <vector>

// The placement of one named interface element. Positions and sizes are pixels of the
// 640 x 480 layout; the alignments are kept but nothing asks for them.
struct interface_element
{
  pstring name{"NO_ELEMENT_NAME"};
  float alignx = 0.0f;
  float aligny = 0.0f;
  float pos_x = 0.0f;
  float pos_y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float scale = 1.0f;
  int layer = 0;
  int flags = 0;
};

// The level's table of named interface elements, merged from placement files (".fe").
// Names are matched in either case. A query of an element the table lacks answers 0, or 1
// for the scale.
class interface_placement
{
public:
  // Merges "interface\\" + name + ".fe": an element already named is updated in place, a
  // new one goes to the end. Each element's position is pulled in from the screen edges
  // at the end of its chunk. A missing file is not an error; unknown keywords are reported
  // and skipped. The flag has no effect.
  void read(const stringx& name, bool unused);

  float get_pos_x(const pstring& name) const;
  float get_pos_y(const pstring& name) const;
  float get_width(const pstring& name) const;
  float get_height(const pstring& name) const;
  float get_scale(const pstring& name) const;
  int get_layer(const pstring& name) const;
  int get_flags(const pstring& name) const;

  // The element of that name, or null; a hit is kept, so that asking again at once does
  // not search the list.
  const interface_element* find(const pstring& name) const;
  const std::vector<std::unique_ptr<interface_element>>& get_elements() const { return elements; }
  // How many times a query has searched the list.
  int get_searches() const { return searches; }

private:
  void read_widget(const stringx& file_name, class chunk_file& file);

  std::vector<std::unique_ptr<interface_element>> elements;
  mutable const interface_element* cached = nullptr;
  mutable int searches = 0;
};
