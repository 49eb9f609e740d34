#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// Interns bone and track names as 16-bit animation ids; names compare without case.
class anim_id_manager
{
public:
  static constexpr short no_id = -1;
  // Given to names once every other id is taken; matches no registered name.
  static constexpr short full_id = 0x7FFF;

  static anim_id_manager& get();

  // Registers a name it has not seen under the next id.
  short anim_id(const char* name);
  // "NO_ID" for an id that was never handed out.
  const char* get_name(short id) const;
  void clear();

private:
  std::unordered_map<std::string, short> ids;
  std::vector<std::string> names;
};
