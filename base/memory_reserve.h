// Memory set aside when a tool starts and given back the moment an
// allocation fails. The std::bad_alloc that follows then finds room for
// itself and for what the tool does about it (closing its files, showing
// "Out of string space" or its failure report; see ToolStart::RunTool),
// however little memory is left by then.
#pragma once

namespace MemoryReserve {

// False when even the reserve can't be had: too little memory to start.
bool Install();

}  // namespace MemoryReserve
