// The project's version, as the build was told it (project(VERSION) in CMakeLists.txt): what
// --version prints on the game and on every tool. Any thread; constant text.
#pragma once

// "1.0.0": major, minor and patch, as in the package names.
const char* quorrbal_version();
