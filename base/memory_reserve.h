// Memory set aside when a tool starts and given back the moment an
// allocation fails. The std::bad_alloc that follows then finds room for
// itself and for what the tool does about it (closing its files, showing
// "Out of string space" or its failure report), however little memory is
// left by then.
#pragma once

namespace MemoryReserve {

// False when even the reserve can't be had: too little memory to start.
bool Install();

// A tool's whole work, for main to return: `tool`, or `report_out_of_memory`
// when memory runs out anywhere in it (its status is then the tool's).
int RunTool(int (*tool)(int argc, char** argv), int (*report_out_of_memory)(), int argc, char** argv);

}  // namespace MemoryReserve
