#!/usr/bin/perl
# manpage_steps.pl PAGE - help2man reads the numbered "Steps:" list of authhost --help as
# indented paragraphs, joining steps and breaking one where its text goes on to a second line:
# this rewrites the list in place as one tagged paragraph per step.
use strict;
use warnings;

my $path = shift or die "usage: $0 PAGE\n";
open(my $in, '<', $path) or die "$path: $!\n";
my $page = do { local $/; <$in> };
close($in);

sub steps {
    my @items;
    for my $line (split /\n/, shift) {
        next if $line =~ /^\.(IP|PP)$/;
        if ($line =~ /^(\d+)\.\s+(.*)$/) {
            push @items, [$1, $2];
        } elsif (@items) {
            $items[-1][1] .= " $line";
        } else {
            die "$path: the Steps list does not start with a numbered step\n";
        }
    }
    die "$path: no steps in the Steps list\n" unless @items;
    return join '', map { ".IP $_->[0]. 4\n$_->[1]\n" } @items;
}

$page =~ s{^(\.SS "Steps:"\n)(.*?)(?=^\.PP$)}{$1 . steps($2)}mse
    or die "$path: no Steps list followed by a paragraph\n";
open(my $out, '>', $path) or die "$path: $!\n";
print $out $page;
close($out) or die "$path: $!\n";
