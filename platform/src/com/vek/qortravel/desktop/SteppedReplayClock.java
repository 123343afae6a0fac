package com.vek.qortravel.desktop;

import java.util.Arrays;
import java.util.concurrent.CountDownLatch;

/**
 * A replay clock that moves only when told to: {@link #advanceTo} sets the
 * time and returns once every replay on this clock has delivered what was due
 * by then and waits for a later time (or has ended). A test that steps the
 * native side's clock in the same steps sees each report arrive in its frame,
 * on the scanner's own thread, as in a run.
 *
 * <p>A player that steps the clock every frame can do so without a call for
 * the frames that make nothing due ({@link FrameLink}): it writes each frame's
 * time where the clock reads it, and calls {@link #advanceTo} only from the
 * time the clock names.
 */
public final class SteppedReplayClock implements ReplayClock {
    /** What the clock shares with a player that steps it every frame. */
    public interface FrameLink {
        /** The time of the player's last frame (it only grows); -infinity before the first. */
        double frameTime();

        /**
         * From this time on the player must call {@link #advanceTo} (before: a frame makes
         * nothing due); -infinity: every frame, +infinity: none. Told under the clock's lock.
         */
        void advanceNeededFrom(SteppedReplayClock clock, double seconds);
    }

    private final Object lock = new Object();
    private final FrameLink link;  // null: the time moves only with advanceTo
    private double time;
    private int replays;  // started and not ended
    // The times the replays that wait wait for, one each, in no order: a replay waits several
    // times a second, and this way its waits make no garbage.
    private double[] dues = new double[2];
    private int waiting;

    public SteppedReplayClock(double start) {
        this(start, null);
    }

    public SteppedReplayClock(double start, FrameLink frameLink) {
        time = start;
        link = frameLink;
    }

    @Override
    public double now() {
        synchronized (lock) {
            return current();
        }
    }

    // The frames a player did not advance through still move the time.
    private double current() {
        return link == null ? time : Math.max(time, link.frameTime());
    }

    /** Moves the time forward (never back) and waits until every replay has caught up with it. */
    public void advanceTo(double seconds) throws InterruptedException {
        synchronized (lock) {
            time = Math.max(current(), seconds);
            // A replay sleeps until its next reading is due: the steps in between wake no one.
            if (caughtUp() < waiting) lock.notifyAll();
            while (caughtUp() < replays) lock.wait();
        }
    }

    // Replays waiting for a time still to come; they have delivered everything due.
    private int caughtUp() {
        int count = 0;
        for (int i = 0; i < waiting; i++) {
            if (dues[i] > time) count++;
        }
        return count;
    }

    private void startWaiting(double due) {
        if (waiting == dues.length) dues = Arrays.copyOf(dues, 2 * waiting);
        dues[waiting++] = due;
    }

    private void stopWaiting(double due) {
        for (int i = 0; i < waiting; i++) {
            if (dues[i] == due) {
                dues[i] = dues[--waiting];
                return;
            }
        }
    }

    // A replay that is not waiting may deliver at any advance, so every frame must call one
    // until it waits; while all wait, the first of their times is the next that needs one.
    private void tellLink() {
        if (link == null) return;
        double from = Double.POSITIVE_INFINITY;
        if (replays > waiting) {
            from = Double.NEGATIVE_INFINITY;
        } else {
            for (int i = 0; i < waiting; i++) from = Math.min(from, dues[i]);
        }
        link.advanceNeededFrom(this, from);
    }

    @Override
    public boolean awaitTime(double seconds, CountDownLatch stop) throws InterruptedException {
        synchronized (lock) {
            if (seconds <= current()) return stop.getCount() > 0;
            startWaiting(seconds);
            tellLink();
            lock.notifyAll();
            try {
                // Only an advance moves on a replay that waits, so it delivers while the player waits for it.
                while (seconds > time) {
                    if (stop.getCount() == 0) return false;
                    lock.wait();  // woken when the time comes or the scanner closes (stopping)
                }
            } finally {
                stopWaiting(seconds);
                tellLink();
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
            tellLink();
        }
    }

    @Override
    public void replayEnded() {
        synchronized (lock) {
            replays--;
            tellLink();
            lock.notifyAll();
        }
    }
}
