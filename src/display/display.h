#pragma once

namespace tizzy {

int intialize();
int intEGA();
int intCGA();

}  // namespace tizzy
