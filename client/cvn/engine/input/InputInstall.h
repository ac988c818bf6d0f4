// Connects the input service, the three controllers and the sound object to the engine
// root: what its input installation creates and registers, where its window procedure
// sends keyboard and mouse messages, and what its idle pass updates.
#pragma once

namespace Vorn {

void InstallInputSeams();

}  // namespace Vorn
