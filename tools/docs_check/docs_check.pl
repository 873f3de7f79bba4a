#!/usr/bin/perl
# Names every back-quoted name or path in docs/ and README.md that no longer exists in the tree:
# a path must be a file or folder of the source tree (or of the staged sample tree, written by a
# generator that names it), a name must be a word of some source file. Exits 1 when any is
# missing. "--self-test" checks the checker on a small tree of its own.
use strict;
use warnings;
use File::Temp qw(tempdir);

# Where code, content and recipes live; docs/ and README.md are left out, so that no document
# vouches for itself.
my @kSourceTops = qw(qzlib game tests tools bench fuzz cmake assets CMakeLists.txt CMakePresets.json check play);

sub ReadFile {
    my ($path) = @_;
    open(my $in, '<', $path) or return '';
    local $/;
    my $text = <$in>;
    close($in);
    return $text;
}

# Every file and folder of the tree (relative paths), and every word and text of its files.
sub ScanTree {
    my ($root) = @_;
    my (%paths, %words, @texts);
    my @tops = grep { -e "$root/$_" } (@kSourceTops, 'docs', 'README.md');
    return (\%paths, \%words, \@texts) unless @tops;
    my $list = join(' ', map { "'$_'" } @tops);
    for my $line (`cd '$root' && find $list -name .git -prune -o -print`) {
        chomp($line);
        $paths{$line} = 1;
        # The documents, and this checker with its allow-list, vouch for no name.
        next if $line =~ m{^(docs|tools/docs_check)(/|$)} || $line eq 'README.md';
        next unless -f "$root/$line" && -s _ < 4 * 1024 * 1024 && -T _;
        my $text = ReadFile("$root/$line");
        push(@texts, $text);
        $words{$1} = 1 while $text =~ /([A-Za-z_][A-Za-z0-9_]*)/g;
    }
    return (\%paths, \%words, \@texts);
}

# The back-quoted spans of a Markdown text outside fenced blocks, with the line each starts on.
sub Spans {
    my ($text) = @_;
    my @spans;
    my $line = 1;
    my $fenced = 0;
    my $prose = '';
    my @starts;
    for my $row (split(/\n/, $text, -1)) {
        if ($row =~ /^\s*```/) {
            $fenced = !$fenced;
            $prose .= "\n";
        } else {
            $prose .= ($fenced ? '' : $row) . "\n";
        }
    }
    while ($prose =~ /`([^`]+)`/g) {
        my $span = $1;
        my $at = 1 + (substr($prose, 0, $-[0]) =~ tr/\n//);
        $span =~ s/\s*\n\s*/ /g;
        push(@spans, [$span, $at]);
    }
    return @spans;
}

# A path pattern as a regular expression: "<x>", "{world}", "%02d", "*" stand for one name;
# "{a,b}" for either; "01-03" for any number.
sub PathPattern {
    my ($path) = @_;
    my $out = '';
    while (length($path)) {
        if ($path =~ s/^<[^<>\/]*>//) { $out .= '[^/]*'; }
        elsif ($path =~ s/^\{([^{}\/]*,[^{}]*)\}//) { $out .= '(?:' . join('|', map { quotemeta } split(/,/, $1)) . ')'; }
        elsif ($path =~ s/^\{[^{}\/]*\}//) { $out .= '[^/]*'; }
        elsif ($path =~ s/^%0?\d*d//) { $out .= '[0-9]+'; }
        elsif ($path =~ s/^\d+-\d+//) { $out .= '[0-9]+'; }
        elsif ($path =~ s/^\*//) { $out .= '[^/]*'; }
        elsif ($path =~ s/^\.\.\.$//) { $out .= '[A-Za-z0-9_]*'; }
        else { $path =~ s/^(.)//s; $out .= quotemeta($1); }
    }
    return $out;
}

sub IsPath {
    my ($span) = @_;
    return 0 if $span =~ /\s/ && $span !~ /^[^\s]*\{[^}]*\}[^\s]*$/;
    return 0 if $span =~ m{^[a-z]+://};
    return 1 if $span =~ m{/};
    return 1 if $span =~ /^[\w.*%<>{}-]+\.(h|hpp|cpp|c|lua|xml|txt|md|play|state|png|jpg|jp2|ogg|webm|sh|cmake|json|proto|mvec|o3d|dae|anm|py|pl)$/;
    return 0;
}

# Whether a path (of the source tree, relative to one of its folders, or a generator's output
# that a recipe names) exists.
sub PathExists {
    my ($span, $paths, $texts) = @_;
    (my $path = $span) =~ s{^\./}{};
    $path =~ s{/+$}{};
    $path =~ s{\?.*$}{};          # asset options ("pic?alpha")
    $path =~ s{:\d+$}{};          # a line number
    return 1 if $path eq '' || $path eq '.';
    my $pattern = PathPattern($path);
    # A whole path of the tree, or its last components (a folder or file named relative to a
    # layer, "screens/menu", "core/render/TTexture.h"); a name without extension matches any.
    my $re = qr{(?:^|/)$pattern(?:\.[A-Za-z0-9]+)?$};
    for my $p (keys %$paths) {
        return 1 if $p =~ $re;
    }
    # A generated file: its recipe or build names it.
    return TextHas($pattern, $texts);
}

sub TextHas {
    my ($pattern, $texts) = @_;
    my $re = qr{$pattern};
    for my $text (@$texts) {
        return 1 if $text =~ $re;
    }
    return 0;
}

# A span that stands for several names: "<x>", "*", "%d", "{a,b}", a trailing "...", a
# trailing "_N".
sub IsPattern {
    my ($span) = @_;
    return $span =~ /<[^<>]*>|\*|%0?\d*d|\{[^{}]*\}|\.\.\.$/;
}

# The names a span holds that are code: CamelCase, snake_case, qualified or upper-case words,
# and the whole span when it is one word.
sub CodeNames {
    my ($span) = @_;
    my @names;
    (my $bare = $span) =~ s/\(\)$//;
    if ($bare =~ /^[A-Za-z_][A-Za-z0-9_]*$/) {
        return ($bare);
    }
    while ($span =~ /(?<![A-Za-z0-9_%'"\\])([A-Za-z_][A-Za-z0-9_]*)/g) {
        my $word = $1;
        my $before = substr($span, 0, $-[1]);
        my $after = substr($span, $+[1]);
        my $qualified = $before =~ /::$/ || $after =~ /^(::|\()/;
        next if length($word) < 3;
        next unless $qualified || $word =~ /[a-z][A-Z]|_|^[A-Z][A-Z0-9_]+$|^T[A-Z][a-z]/;
        push(@names, $word);
    }
    return @names;
}

sub ReadAllowed {
    my ($path) = @_;
    my %allowed;
    for my $row (split(/\n/, ReadFile($path))) {
        $row =~ s/\s+#.*$//;
        $row =~ s/^\s+|\s+$//g;
        next if $row eq '' || $row =~ /^#/;
        $allowed{$row} = 1;
    }
    return \%allowed;
}

# The missing names and paths of the documents under root, as "file:line: `span`: what".
sub Check {
    my ($root, $allowedFile) = @_;
    my ($paths, $words, $texts) = ScanTree($root);
    my $allowed = ReadAllowed($allowedFile);
    my @docs = grep { -f "$root/$_" } ('README.md', map { s{^\Q$root\E/}{}r } glob("$root/docs/*.md"));
    my @missing;
    my %seen;
    for my $doc (@docs) {
        for my $found (Spans(ReadFile("$root/$doc"))) {
            my ($span, $line) = @$found;
            next if $allowed->{$span};
            my $key = $span;
            my $what;
            if (IsPath($span)) {
                # The build's outputs and the system's or the player's folders are no part of the tree.
                next if $span =~ m{^(build/|/|~|\$)};
                $what = 'no such file or folder' unless $seen{"p$span"} //= PathExists($span, $paths, $texts);
            } elsif ($span =~ /^([\w.:]*?)(\w+)\.\.\.$/) {
                # "TFX...", "Suite.NamePrefix...": whole words, then the start of one.
                my ($whole, $start) = ($1, $2);
                my @gone = grep { !$words->{$_} } ($whole =~ /(\w+)/g);
                $what = "no \"$gone[0]\" in the source tree" if @gone;
                $what //= "no word starts with \"$start\""
                    unless $seen{"s$start"} //= scalar(grep { index($_, $start) == 0 } keys %$words);
            } elsif (IsPattern($span) && $span !~ /\s/) {
                $what = 'nothing in the source tree matches it'
                    unless $seen{"n$span"} //= TextHas(PathPattern($span =~ s/\(\)$//r), $texts);
            } else {
                my $joined = 0;
                for my $name (CodeNames($span)) {
                    next if $allowed->{$name} || $words->{$name};
                    $what = "no \"$name\" in the source tree";
                    last;
                }
            }
            push(@missing, "$doc:$line: `$span`: $what") if defined $what;
        }
    }
    return @missing;
}

sub SelfTest {
    my $root = tempdir(CLEANUP => 1);
    mkdir("$root/$_") for qw(docs game game/world game/world/items tools);
    open(my $h, '>', "$root/game/world/items/TItem.h") or die;
    print $h "class TItem { void ShiftIn(); float speed; };\n";
    close($h);
    open(my $r, '>', "$root/tools/recipe.txt") or die;
    print $r "audio/sfx/made.ogg tone\n";
    close($r);
    open(my $d, '>', "$root/docs/guide.md") or die;
    print $d join("\n",
        "Kept: `TItem::ShiftIn`, `game/world/items/TItem.h`, `world/items`, `items/TItem`,",
        "`audio/sfx/made.ogg`, `game/{world,tools}/`, `game/<layer>/items`, `TItem()`, `speed`,",
        "`allowed_word`, `a sentence of plain words`, `build/<preset>/stage`, `TIt...`, `made.<x>`,",
        "`TItem.Shift...`,",
        "`\$XDG_DATA_HOME/x`, `~/x`, `docs/guide.md`.",
        "```", "`TFenced` is drawn, not named.", "```",
        "Gone: `TItem::Gone`, `game/world/items/TGone.h`, `TVanished`, `world/gone/`,",
        "`SetLocalDateSource(f)`, `TGone...`, `made_<n>_not`, `TItem.Gone...`.", "");
    close($d);
    open(my $a, '>', "$root/allowed.txt") or die;
    print $a "# a comment\nallowed_word  # why\n";
    close($a);
    my @found = map { /`([^`]+)`/ ? $1 : $_ } Check($root, "$root/allowed.txt");
    my @expected = ('TItem::Gone', 'game/world/items/TGone.h', 'TVanished', 'world/gone/', 'SetLocalDateSource(f)',
                    'TGone...', 'made_<n>_not', 'TItem.Gone...');
    my $got = join(', ', @found);
    my $want = join(', ', @expected);
    if ($got ne $want) {
        print STDERR "docs_check self-test: named [$got], expected [$want]\n";
        return 1;
    }
    print "docs_check self-test: the missing names are named, nothing else\n";
    return 0;
}

if (@ARGV && $ARGV[0] eq '--self-test') {
    exit(SelfTest());
}
my $root = $ARGV[0] // '.';
my $allowedFile = $ARGV[1] // "$root/tools/docs_check/allowed.txt";
my @missing = Check($root, $allowedFile);
print STDERR "$_\n" for @missing;
if (@missing) {
    print STDERR scalar(@missing) . " back-quoted names or paths in the documents are not in the tree\n";
    exit(1);
}
print "docs_check: every back-quoted name and path of the documents is in the tree\n";
exit(0);
