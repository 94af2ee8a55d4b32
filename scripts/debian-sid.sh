# Sourced by the set-up scripts: downloads single packages from Debian's unstable suite
# through a private apt configuration below third_party/apt-sid. /etc/apt is never touched
# and nothing is installed; the packages are only unpacked.

apt_dir="$root/third_party/apt-sid"

# The machine's own mirror host, so the private configuration reaches what the machine reaches.
debian_mirror() {
    local uri
    uri=$(grep -hoE '(URIs:|deb) +https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
          | grep -oE 'https?://[^ ]+' | grep -v security | head -n 1 || true)
    echo "${uri:-http://deb.debian.org/debian}"
}

sid_apt() {
    local tool=$1
    shift
    "$tool" -q \
        -o Dir::Etc::sourcelist="$apt_dir/sources.list" \
        -o Dir::Etc::sourceparts=/dev/null \
        -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::State::status=/var/lib/dpkg/status \
        -o Dir::Cache="$apt_dir/cache" \
        -o APT::Sandbox::User=root \
        "$@"
}

# Reads the suite's package lists once; later calls reuse them.
sid_apt_update() {
    if [ -f "$apt_dir/sources.list" ] && compgen -G "$apt_dir/lists/*_Packages*" > /dev/null; then
        return
    fi
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) sid main" > "$apt_dir/sources.list"
    sid_apt apt-get update
}

sid_package_version() {
    sid_apt apt-cache show "$1" 2>/dev/null | sed -n 's/^Version: *//p' | head -n 1 || true
}

# Downloads the package and unpacks it into a new folder, whose path it prints.
sid_unpack() {
    local package=$1 download
    download=$(mktemp -d)
    (cd "$download" && sid_apt apt-get download "$package" >&2)
    dpkg-deb -x "$download/$package"_*.deb "$download/unpacked"
    rm -f "$download/$package"_*.deb
    echo "$download/unpacked"
}

# Unpacks one folder of the package (a path inside it) as TARGET, replacing what was there.
sid_fetch_folder() {
    local package=$1 inside=$2 target=$3 unpacked
    sid_apt_update
    unpacked=$(sid_unpack "$package")
    rm -rf "$target"
    mkdir -p "$(dirname "$target")"
    mv "$unpacked/$inside" "$target"
    rm -rf "$(dirname "$unpacked")"
}
