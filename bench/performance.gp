# performance.gp - draws the pictures of docs/performance.md from the data a bench.sh run wrote
# (qelvux_bench --merge --plot_data=DIR):
#   gnuplot -e "data='DIR'; out='docs'" bench/performance.gp
set terminal svg size 760,440 dynamic enhanced font "sans,13" background rgb "white"
set grid lc rgb "#dddddd"
set key bottom right box opaque
set style line 1 lc rgb "#1f5fa8" lw 2 pt 7 ps 0.8
set style line 2 lc rgb "#d1711f" lw 2 pt 5 ps 0.8 dt 2
set style line 3 lc rgb "#4a9a4a" lw 2 pt 9 ps 0.9 dt 3

size = data."/size.dat"
set output out."/performance-size.svg"
set title "One whole connection against the size of the access token"
set xlabel "access token (KiB)"
set ylabel "ns per connection (median over the runs)"
set xrange [0:8.2]
set xtics 1
set yrange [0:*]
plot size using ($1/1024):2 with linespoints ls 1 title "plug-in", \
     size using ($1/1024):4 with linespoints ls 3 title "stand-in (same table, floor's work)", \
     size using ($1/1024):3 with linespoints ls 2 title "floor (the same work written directly)"

threads = data."/threads.dat"
# Each block of threads.dat starts with the case's name in quotes.
case(i) = system(sprintf("awk -F'\"' 'NF > 1 && ++n == %d { print $2 }' '%s'", i + 1, threads))
set output out."/performance-threads.svg"
set terminal svg size 900,420 dynamic enhanced font "sans,13" background rgb "white"
set multiplot layout 1,2 title "Throughput on each thread (median over the runs)"
set xlabel "threads"
set ylabel "million connections per second"
set yrange [0:*]
set logscale x 2
set xrange [0.8:10]
set xtics (1, 2, 4, 8)
set key bottom left
do for [i = 0:1] {
  set title case(i)
  plot threads index i using 1:($2/1e6) with linespoints ls 1 title "plug-in", \
       threads index i using 1:($3/1e6) with linespoints ls 2 title "floor"
}
unset multiplot
