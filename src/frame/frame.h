#pragma once

namespace tizzy {

// The program's entry; ends the process through pc::exit.
void main(int argc, char** argv);
// A fresh start: every variable back to its start value, then main.
void start(int argc, char** argv);

int selectkey();
// Upper-cases the ASCII letters in place; other bytes stay as they are.
void upcase(char* s);
int returnmode();
int intro();
[[noreturn]] void help();
[[noreturn]] void error(int number);

}  // namespace tizzy
