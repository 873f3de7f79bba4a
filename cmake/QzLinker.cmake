# lld links the large sanitizer-instrumented programs several times faster than the default linker;
# the build falls back to the default one where the compiler cannot use lld.
include(CheckLinkerFlag)
option(QZ_LLD "Link with lld when the compiler can use it" ON)
if(QZ_LLD)
  check_linker_flag(CXX "-fuse-ld=lld" QZ_HAVE_LLD)
  if(QZ_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
