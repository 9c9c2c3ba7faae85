#include "lobby/FriendsList.h"

namespace durak::lobby {

platform::Routine FriendsList::whatWant(int, std::string) { co_return; }

} // namespace durak::lobby
