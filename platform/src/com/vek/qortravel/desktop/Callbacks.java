package com.vek.qortravel.desktop;

import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.function.Consumer;

/**
 * The platform thread that carries results back to the native side. On the
 * phone an action's result comes later, from the platform's own thread; the
 * desktop keeps that shape for every asynchronous answer (version, DPI,
 * storage directory, cancels of camera, album, video and QR actions): the
 * native call returns first, and the answer follows on this one thread, in
 * the order the calls were made. Because the answer never runs inside the
 * native call that asked for it, the native side is never re-entered while it
 * may hold its own locks.
 */
public final class Callbacks {
    private static final ExecutorService THREAD = Executors.newSingleThreadExecutor(runnable -> {
        Thread thread = new Thread(runnable, "qortravel-platform");
        thread.setDaemon(true);
        return thread;
    });
    private static final Set<String> UNLINKED = ConcurrentHashMap.newKeySet();

    private Callbacks() {}

    /** Runs the call into native code on the platform thread. */
    public static void post(String entryPoint, Runnable call) {
        THREAD.execute(() -> invoke(entryPoint, call));
    }

    /**
     * Calls into native code on the caller's thread. A missing entry point is
     * reported once and skipped: the layer also runs without the native
     * library (its own tests do), and a missing callback must not kill the
     * thread that carries the others.
     */
    public static void invoke(String entryPoint, Runnable call) {
        invoke(entryPoint, Runnable::run, call);
    }

    /**
     * {@link #invoke(String, Runnable)} of a call that takes one argument: a
     * scanner delivers many a second, and needs no closure made for each.
     */
    public static <T> void invoke(String entryPoint, Consumer<T> call, T argument) {
        try {
            call.accept(argument);
        } catch (UnsatisfiedLinkError e) {
            if (UNLINKED.add(entryPoint)) PlatformLog.warn("native entry point " + entryPoint + " is not linked");
        } catch (RuntimeException e) {
            PlatformLog.warn("native entry point " + entryPoint + " failed (" + e.getClass().getSimpleName() + ")");
        }
    }
}
