#pragma once

namespace tizzy {

int createnote();
int extendedkey();

}  // namespace tizzy
