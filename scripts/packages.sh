# The Debian packages Tintgrove needs, in one place: run.sh installs the
# build's, install-test-deps.sh the build's and the tests'. Sourced, not run.
build_packages=(
  cmake g++ make                                        # the build
  rapidjson-dev                                         # the JSON reading (header-only)
)
test_packages=(
  libgtest-dev clang libclang-rt-14-dev                 # unit tests, sanitizers, fuzzers
  povray python3                                        # renders what we write, reads the image
  zenity xvfb xauth xdotool xclip imagemagick x11-utils # the desktop dialogs, headless
  g++-mingw-w64-x86-64 wine wine64 fonts-wine           # the Windows build under Wine
  desktop-file-utils man-db unzip icoutils              # the packages and what they hold
  dpkg-dev lintian shared-mime-info libglib2.0-bin      # the .deb: Depends, lint, MIME, gio
  wixl msitools                                         # the Windows installer
  strace                                                # the file calls the program makes
  clang-format                                          # the layout of the sources
  locales libc-l10n                                     # a system reason in another language
)

# Prints the packages of "$@" that are not installed, one per line.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" ||
      echo "$package"
  done
}
