// How the process keeps the memory it works in.
#pragma once

namespace fremo::plat {

// Keeps the blocks that editing a large script needs on every keystroke (its UTF-16 copy, the text read back from
// disk, the parsed file) in the heap, and what is freed at the heap's top for the next keystroke, instead of
// handing them back to the system and faulting them in again each time. Blocks of several megabytes (pictures)
// still go straight back to the system when freed. Called once, at the start of the program.
void keepWorkingMemory();

}  // namespace fremo::plat
