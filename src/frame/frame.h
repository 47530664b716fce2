#pragma once

namespace tizzy {

// The program's entry; ends the process through pc::exit.
void main(int argc, char** argv);
// A fresh start: every variable back to its start value, then main.
void start(int argc, char** argv);

int selectkey();
int returnmode();
int intro();
[[noreturn]] void help();

}  // namespace tizzy
