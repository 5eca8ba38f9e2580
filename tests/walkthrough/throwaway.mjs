// SPDX-License-Identifier: MIT
//
// A throwaway build of the walkthrough with a teacher's folders: the
// walkthrough preset's settings for it, and the header a teacher's version
// starts from. From the environment: SOURCE_DIR and CXX.

// Configure's arguments for a build in `build` of these folders, warnings
// made errors as the walkthrough preset makes them.
export const settings = (build, folders) => ['-S', process.env.SOURCE_DIR, '-B', build, '-G', 'Ninja',
  '-DCMAKE_BUILD_TYPE=Debug', '-DEXCHANGE_DEMO_DEVELOPER=ON', '-DEXCHANGE_DEMO_WALKTHROUGH=ON',
  '-DEXCHANGE_DEMO_LINT=OFF', '-DCMAKE_COMPILE_WARNING_AS_ERROR=ON', `-DCMAKE_CXX_COMPILER=${process.env.CXX}`,
  `-DEXCHANGE_DEMO_WALKTHROUGH_VERSIONS=${folders.join(';')}`];

export const HEADER = `#ifndef EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#define EXCHANGE_DEMO_EXCHANGE_VALUES_HPP
#include <cstdint>
void exchange_values(std::int32_t& first, std::int32_t& second) noexcept;
#endif
`;
