# The project's one version (project(... VERSION) in the top CMakeLists.txt) as a header for the
# programs' --version: link orsa_project_version and include "ProjectVersion.h". The packages,
# the Windows resources and the AppStream release entry take the same PROJECT_VERSION.
set(orsa_version_dir "${PROJECT_BINARY_DIR}/generated/version")
configure_file("${CMAKE_CURRENT_LIST_DIR}/ProjectVersion.h.in" "${orsa_version_dir}/ProjectVersion.h"
               @ONLY)
add_library(orsa_project_version INTERFACE)
target_include_directories(orsa_project_version INTERFACE "${orsa_version_dir}")
