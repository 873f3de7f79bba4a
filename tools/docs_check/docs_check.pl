#!/usr/bin/perl
# Names every back-quoted name or path in docs/ and README.md that no longer exists in the tree,
# and every link whose file or heading is gone: a path must be a file or folder of the source tree
# (or of the staged sample tree, written by a generator that names it), a name must be a word of
# some source file's text outside its comments (a comment, of code or of the build, vouches for
# nothing: it is where a name outlives its code). A link to a document of the tree must find its
# file, and its "#anchor" a heading of that file. Exits 1 when any is missing. "--self-test"
# checks the checker on a small tree of its own.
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
        my $text = WithoutComments($line, ReadFile("$root/$line"));
        push(@texts, $text);
        $words{$1} = 1 while $text =~ /([A-Za-z_][A-Za-z0-9_]*)/g;
    }
    return (\%paths, \%words, \@texts);
}

# A file's text without its comments, by the kind of file its name tells: C and C++ ("//",
# "/* */"), Lua ("--", "--[[ ]]"), XML ("<!-- -->"), and the build's and scripts' "#" lines
# (CMake, shell, Perl, Python, the play-through and recipe files keep their own "#" comments).
# Strings are kept: a Lua name the engine binds is a string of its C++.
sub WithoutComments {
    my ($name, $text) = @_;
    my $lines = sub { "\n" x ($_[0] =~ tr/\n//) };
    if ($name =~ /\.(h|hpp|cpp|c|cc|proto|frag|vert|glsl)$/) {
        $text =~ s{("(?:[^"\\\n]|\\.)*")|('(?:[^'\\\n]|\\.)*')|//[^\n]*|/\*.*?\*/}{defined $1 ? $1 : defined $2 ? $2 : $lines->($&)}gse;
    } elsif ($name =~ /\.lua$/) {
        $text =~ s{("(?:[^"\\\n]|\\.)*")|('(?:[^'\\\n]|\\.)*')|--\[(=*)\[.*?\]\3\]|--[^\n]*}{defined $1 ? $1 : defined $2 ? $2 : $lines->($&)}gse;
    } elsif ($name =~ /\.xml$/) {
        $text =~ s{<!--.*?-->}{$lines->($&)}gse;
    } elsif ($name =~ m{(CMakeLists\.txt|\.cmake|\.sh|\.pl|\.py|^check|^play)$}) {
        $text =~ s{^\s*#(?!!).*$}{}gm;
        $text =~ s{\s#[^\n"']*$}{}gm;
    }
    return $text;
}

# A Markdown text's prose: fenced blocks blanked, lines kept.
sub Prose {
    my ($text) = @_;
    my $fenced = 0;
    my $prose = '';
    for my $row (split(/\n/, $text, -1)) {
        if ($row =~ /^\s*```/) {
            $fenced = !$fenced;
            $prose .= "\n";
        } else {
            $prose .= ($fenced ? '' : $row) . "\n";
        }
    }
    return $prose;
}

# The anchors of a Markdown text's headings, as the renderer makes them: lower case, spaces as
# "-", every other mark but "-" and "_" dropped; a repeated heading gets "-1", "-2".
sub Anchors {
    my ($text) = @_;
    my %anchors;
    my %count;
    for my $row (split(/\n/, Prose($text))) {
        next unless $row =~ /^#{1,6}\s+(.*?)\s*#*\s*$/;
        my $anchor = lc($1);
        $anchor =~ s/[^\w\- ]//g;
        $anchor =~ s/ /-/g;
        my $n = $count{$anchor}++;
        $anchors{$n ? "$anchor-$n" : $anchor} = 1;
    }
    return \%anchors;
}

# The links of a Markdown text ("[text](target)") outside fenced blocks and code spans, each
# with its line.
sub Links {
    my ($text) = @_;
    my $prose = Prose($text);
    $prose =~ s/`[^`]*`/my $s = $&; $s =~ s{[^\n]}{ }g; $s/ge;
    my @links;
    while ($prose =~ /\]\(([^()\s]+)\)/g) {
        push(@links, [$1, 1 + (substr($prose, 0, $-[0]) =~ tr/\n//)]);
    }
    return @links;
}

# What is wrong with a link of document `doc`: its file or its heading missing; undef when it
# finds both. Links out of the tree (a scheme, an absolute path) are not followed.
sub LinkBreak {
    my ($root, $doc, $target) = @_;
    return undef if $target =~ m{^[a-z]+:} || $target =~ m{^/};
    my ($file, $anchor) = $target =~ /^([^#]*)(?:#(.*))?$/;
    (my $folder = $doc) =~ s{[^/]*$}{};
    my $path = $file eq '' ? $doc : "$folder$file";
    1 while $path =~ s{(^|/)(?!\.\./)[^/]+/\.\./}{$1};
    return 'no such file' unless -e "$root/$path";
    return undef unless defined $anchor && $anchor ne '';
    return "no heading \"#$anchor\" in $path" unless -f "$root/$path" && Anchors(ReadFile("$root/$path"))->{$anchor};
    return undef;
}

# The back-quoted spans of a Markdown text outside fenced blocks, with the line each starts on.
sub Spans {
    my ($text) = @_;
    my @spans;
    my $prose = Prose($text);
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
        for my $link (Links(ReadFile("$root/$doc"))) {
            my ($target, $line) = @$link;
            my $what = LinkBreak($root, $doc, $target);
            push(@missing, "$doc:$line: ($target): $what") if defined $what;
        }
    }
    return @missing;
}

sub SelfTest {
    my $root = tempdir(CLEANUP => 1);
    mkdir("$root/$_") for qw(docs game game/world game/world/items tools);
    open(my $h, '>', "$root/game/world/items/TItem.h") or die;
    print $h "class TItem { void ShiftIn(); float speed; };\n// TCommented outlived its code\n",
        "/* TBlockCommented\n   too */ const char* kText = \"// TInString\";\n";
    close($h);
    open(my $b, '>', "$root/tools/CMakeLists.txt") or die;
    print $b "# TBuildCommented\nadd_executable(recipe_tool x.cpp)  # TTrailing\n";
    close($b);
    open(my $l, '>', "$root/tools/script.lua") or die;
    print $l "-- TLuaCommented\nfunction LuaKept() return '-- TLuaString' end\n--[[ TLuaBlock ]]\n";
    close($l);
    open(my $r, '>', "$root/tools/recipe.txt") or die;
    print $r "audio/sfx/made.ogg tone\n";
    close($r);
    open(my $d, '>', "$root/docs/guide.md") or die;
    print $d join("\n",
        "Kept: `TItem::ShiftIn`, `game/world/items/TItem.h`, `world/items`, `items/TItem`,",
        "`audio/sfx/made.ogg`, `game/{world,tools}/`, `game/<layer>/items`, `TItem()`, `speed`,",
        "`allowed_word`, `a sentence of plain words`, `build/<preset>/stage`, `TIt...`, `made.<x>`,",
        "`TItem.Shift...`,",
        "`\$XDG_DATA_HOME/x`, `~/x`, `docs/guide.md`, `TInString`, `recipe_tool`, `LuaKept`, `TLuaString`.",
        "```", "`TFenced` is drawn, not named. [fenced](nowhere.md)", "```",
        "## 2. Kept heading: here", "## Twice", "## Twice",
        "Gone: `TItem::Gone`, `game/world/items/TGone.h`, `TVanished`, `world/gone/`,",
        "`SetLocalDateSource(f)`, `TGone...`, `made_<n>_not`, `TItem.Gone...`, `TCommented`,",
        "`TBlockCommented`, `TBuildCommented`, `TTrailing`, `TLuaCommented`, `TLuaBlock`.",
        "Links kept: [a](#2-kept-heading-here), [b](guide.md), [c](../game/world/items/TItem.h),",
        "[d](https://example.org/x), [e](guide.md#twice-1), `[f](nowhere.md)`.",
        "Links gone: [g](missing.md), [h](#no-such-heading), [i](guide.md#2-kept-heading),",
        "[j](../game/world/TGone.h), [k](#twice-2).", "");
    close($d);
    open(my $a, '>', "$root/allowed.txt") or die;
    print $a "# a comment\nallowed_word  # why\n";
    close($a);
    my @found = map { /`([^`]+)`/ ? $1 : /\(([^()]+)\): / ? $1 : $_ } Check($root, "$root/allowed.txt");
    my @expected = ('TItem::Gone', 'game/world/items/TGone.h', 'TVanished', 'world/gone/', 'SetLocalDateSource(f)',
                    'TGone...', 'made_<n>_not', 'TItem.Gone...', 'TCommented', 'TBlockCommented', 'TBuildCommented',
                    'TTrailing', 'TLuaCommented', 'TLuaBlock', 'missing.md', '#no-such-heading',
                    'guide.md#2-kept-heading', '../game/world/TGone.h', '#twice-2');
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
