package com.vek.qortravel.desktop;

import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.CountDownLatch;

/**
 * A replay clock that moves only when told to: {@link #advanceTo} sets the
 * time and returns once every replay on this clock has delivered what was due
 * by then and waits for a later time (or has ended). A test that steps the
 * native side's clock in the same steps sees each report arrive in its frame,
 * on the scanner's own thread, as in a run.
 */
public final class SteppedReplayClock implements ReplayClock {
    private final Object lock = new Object();
    private double time;
    private int replays;  // started and not ended
    private final Map<Thread, Double> waitingFor = new HashMap<>();

    public SteppedReplayClock(double start) {
        time = start;
    }

    @Override
    public double now() {
        synchronized (lock) {
            return time;
        }
    }

    /** Moves the time forward (never back) and waits until every replay has caught up with it. */
    public void advanceTo(double seconds) throws InterruptedException {
        synchronized (lock) {
            time = Math.max(time, seconds);
            // A replay sleeps until its next reading is due: the steps in between wake no one.
            if (caughtUp() < waitingFor.size()) lock.notifyAll();
            while (caughtUp() < replays) lock.wait();
        }
    }

    // Replays waiting for a time still to come; they have delivered everything due.
    private int caughtUp() {
        int count = 0;
        for (double due : waitingFor.values()) {
            if (due > time) count++;
        }
        return count;
    }

    @Override
    public boolean awaitTime(double seconds, CountDownLatch stop) throws InterruptedException {
        synchronized (lock) {
            if (seconds <= time) return stop.getCount() > 0;
            waitingFor.put(Thread.currentThread(), seconds);
            lock.notifyAll();
            try {
                while (seconds > time) {
                    if (stop.getCount() == 0) return false;
                    lock.wait();  // woken when the time comes or the scanner closes (stopping)
                }
            } finally {
                waitingFor.remove(Thread.currentThread());
            }
            return stop.getCount() > 0;
        }
    }

    @Override
    public void stopping() {
        synchronized (lock) {
            lock.notifyAll();
        }
    }

    @Override
    public void replayStarted() {
        synchronized (lock) {
            replays++;
        }
    }

    @Override
    public void replayEnded() {
        synchronized (lock) {
            replays--;
            lock.notifyAll();
        }
    }
}
